/*
 * Owns the contact-related windows of a session: about, person settings, history, file sending and
 * file receiving. Each window is created on first use and then reused. File offers and folder
 * requests from the session's file transfers are connected in the constructor. CloseWindows
 * destroys the windows and drops the session pointer. After that, the entry points that open
 * windows or files return early instead of recreating them.
 */
#include "session/ContactWindows.h"

#include "app/Language.h"
#include "base/Cp1251.h"
#include "contacts/AboutUserForm.h"
#include "contacts/PersonForm.h"
#include "files/FileTransfers.h"
#include "files/ReceivingFileForm.h"
#include "files/SendingFileForm.h"
#include "messaging/ChatForm.h"
#include "messaging/HistoryForm.h"
#include "messaging/HistoryRenderer.h"
#include "messaging/LinkOpening.h"
#include "messaging/MessageText.h"
#include "messaging/MessageWindows.h"
#include "messaging/PictureProvider.h"
#include "messaging/Window4Contact.h"
#include "session/Session.h"
#include "ui/StatusIcons.h"

#include <QFileDialog>
#include <QFileInfo>

namespace kestrava {

namespace {

// Every group followed by its members, in the order of the contact list.
std::vector<tHistoryContactRow> HistoryRows(const tContacts& contacts)
{
    std::vector<tHistoryContactRow> rows;
    // Names are stored as CP1251 bytes, decoded here and stripped of control characters.
    const auto name = [](const QByteArray& text) { return StripControlChars(FromCp1251(text)); };
    // Groups beyond kMaxGroups are left out even when the table holds more.
    for (int group = 0; group < int(contacts.GroupTable.size()) && group < kMaxGroups; ++group) {
        rows.push_back({.group = true, .name = name(contacts.GroupDisplayName(group))});
        for (const int member : contacts.GroupMatrix[size_t(group)]) {
            // Member indexes outside the contact table are skipped. With 10 contacts, members {3,
            // 99} give one row, for contact 3.
            if (member < 0 || member >= contacts.ContactCount()) continue;
            const tContact& c = contacts.ContactTable[size_t(member)];
            rows.push_back({.uid = c.UID, .name = name(contacts.DisplayName(member)), .status = c.Status});
        }
    }
    return rows;
}

}  // namespace

tContactWindows::tContactWindows(tSession& session, tPictureProvider& pictures, tLinkOpener& opener)
    : session_(&session), pictures_(pictures), opener_(opener)
{
    tFileTransfers& files = session.Files();
    connect(&files, &tFileTransfers::offerReceived, this, [this](int32_t uid) { ShowFileOffer(uid); });
    // The receiving window's button after completion, and an automatic
    // reception whose contact asks for it.
    connect(&files, &tFileTransfers::openFolderRequested, this, [this](const QString& folder) {
        // A request arriving after CloseWindows is ignored.
        if (session_) OpenReceivedFilesFolder(folder, opener_, session_->Frontend());
    });
}

tContactWindows::~tContactWindows() = default;

void tContactWindows::CloseWindows()
{
    about_.reset();
    history_.reset();
    person_.reset();
    receiving_.reset();
    sending_.reset();
    // Cleared last, so no window is destroyed while the session pointer is gone. From here on
    // every checked entry point returns early.
    session_ = nullptr;
}

TAboutUserForm& tContactWindows::About()
{
    // Built once, from the session current at that time; later calls reuse the same form.
    if (!about_)
        about_ = std::make_unique<TAboutUserForm>(session_->Profiles(), session_->Contacts(), session_->Frontend());
    return *about_;
}

void tContactWindows::AboutContact(int32_t uid, QWidget*)
{
    if (!session_) return;
    About().PrepareContact(uid);
    about_->show();
    about_->raise();
}

void tContactWindows::OpenOwnProfile(const QString& name, const QString& group, bool isMale)
{
    if (!session_) return;
    // The nick comes from the settings, and the current year comes from the session clock.
    About().PrepareOwn({.name = name, .group = group, .nick = session_->Settings().UserNick, .isMale = isMale},
                       session_->Clock().Now().date().year());
    // Modal for the user, without an event loop of its own.
    about_->open();
    about_->raise();
}

void tContactWindows::AdjustContact(int32_t uid, QWidget*)
{
    if (!session_) return;
    // The photo path is fixed to the owner's small photo at creation and is not re-read on later
    // openings.
    if (!person_) {
        person_ =
            std::make_unique<TPersonForm>(session_->ContactSettings(), session_->Frontend(),
                                          session_->Folders().UserFile(session_->OwnUid(), tUserFileKind::SmallPhoto));
        person_->SetFolderTitle(session_->Language().Text("MessagesWindow", "WindowSelectDir"));
        // A changed avatar goes to ShowOwnPicture, which updates the contact's open chat window if
        // there is one.
        connect(person_.get(), &TPersonForm::avatarChanged, this, &tContactWindows::ShowOwnPicture);
    }
    person_->Prepare(uid);
    // Modal for the user, without an event loop of its own.
    person_->open();
}

void tContactWindows::ShowOwnPicture(int32_t uid, const QString& picture)
{
    if (!session_) return;
    tWindow4Contact* window = session_->MessageWindows().Window(uid);
    if (!window) return;
    // Only a conversation whose view is a TChatForm gets the picture. No window, or another kind
    // of view, leaves things unchanged.
    if (auto* form = dynamic_cast<TChatForm*>(&window->View())) form->ShowOwnPicture(picture);
}

THistoryForm& tContactWindows::History()
{
    // Everything below runs only on the first call: renderer, pictures, language texts and names
    // are set once.
    if (history_) return *history_;
    tSession& session = *session_;
    history_ = std::make_unique<THistoryForm>(session.History(), session.Frontend());
    UseMessageRenderer(*history_, pictures_, session.MessageWindows().Smileys());
    history_->SetPictures([this](const QString& name) { return pictures_.Picture(name); },
                          [](tStatusesOnline status) { return StatusPixmap(int(status)); });
    const QString languageFile = LanguageFilePath(session.Folders().LanguagesFolder(), session.Settings().LanguageFile);
    history_->SetLanguage(session.Language(), ReadLanguageSection(languageFile, "History"));
    const QString caption = session.Language().TrayCaptionPrefix().trimmed();
    history_->SetNames(session.MessageWindows().OwnName(), caption.isEmpty() ? QStringLiteral("Kestrava") : caption);
    // A deleted history empties the open conversation of that contact too.
    connect(history_.get(), &THistoryForm::historyDeleted, this, [this](int32_t number) {
        if (!session_) return;
        if (tWindow4Contact* window = session_->MessageWindows().Window(number)) window->ClearConversation();
    });
    // A clicked link is opened through the session's prefixes and the opener, or a warning is
    // shown.
    connect(history_.get(), &THistoryForm::linkClicked, this, [this](const QString& target) {
        if (!session_) return;
        OpenLinkOrWarn(target, session_->MessageWindows().Prefixes(), opener_, session_->Frontend(),
                       session_->Language());
    });
    return *history_;
}

void tContactWindows::ContactHistory(int32_t uid, QWidget*)
{
    if (!session_) return;
    THistoryForm& form = History();
    // Rows are rebuilt on every opening, so the history shows the current groups, members and
    // statuses.
    form.SetContacts(HistoryRows(session_->Contacts()));
    form.Prepare(uid);
    form.open();
    form.raise();
}

QString tContactWindows::ContactName(int32_t uid) const
{
    if (!session_) return {};
    const tContacts& contacts = session_->Contacts();
    const int index = contacts.FindContactByUid(uid);
    // An unknown uid is shown as its decimal number, for example 12345 as "12345".
    return index < 0 ? QString::number(uid) : StripControlChars(FromCp1251(contacts.DisplayName(index)));
}

TReceivingFileForm::tTexts tContactWindows::FileTexts() const
{
    // The language file is read again on each call; its File, Setup and MessagesWindow sections
    // supply the texts.
    const QString languageFile =
        LanguageFilePath(session_->Folders().LanguagesFolder(), session_->Settings().LanguageFile);
    TReceivingFileForm::tTexts texts{
        .file = ReadLanguageSection(languageFile, "File"),
        .cancel = ReadLanguageSection(languageFile, "Setup").Text("Setup", "ButtonCancel"),
        .close = ReadLanguageSection(languageFile, "MessagesWindow").Text("MessagesWindow", "ButtonCloseWindow"),
    };
    // Blank entries in the language file fall back to built-in captions.
    if (texts.cancel.trimmed().isEmpty()) texts.cancel = QStringLiteral("Отмена");
    if (texts.close.trimmed().isEmpty()) texts.close = QStringLiteral("Закрыть");
    return texts;
}

void tContactWindows::SendFiles(int32_t uid, QWidget* from)
{
    if (!session_) return;
    // A chooser, when installed, replaces the file dialog. An empty list from it sends nothing.
    if (chooser_) {
        const QStringList paths = chooser_(from);
        if (!paths.isEmpty()) OfferFiles(uid, paths);
        return;
    }
    QFileDialog dialog(from, session_->Language().Text("MessagesWindow", "ButtonSendFileHint").trimmed());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A cancelled dialog or an empty selection sends nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    OfferFiles(uid, dialog.selectedFiles());
}

void tContactWindows::OfferFiles(int32_t uid, const QStringList& paths)
{
    if (!session_) return;
    // Texts and the name lookup are fixed when the window is first made; later language changes do
    // not reach it.
    if (!sending_)
        sending_ = std::make_unique<TSendingFileForm>(session_->Files(), FileTexts(),
                                                      [this](int32_t number) { return ContactName(number); });
    const QString refusal = sending_->Offer(uid, paths);
    // A non-empty refusal is shown as an error dialog; an empty one means the offer went ahead.
    if (!refusal.isEmpty()) session_->Frontend().MessageDialog(refusal, tDialogKind::Error, mbOK);
}

void tContactWindows::ShowFileOffer(int32_t uid)
{
    if (!session_) return;
    if (!receiving_) {
        receiving_ = std::make_unique<TReceivingFileForm>(session_->Files(), FileTexts(),
                                                          [this](int32_t number) { return ContactName(number); });
    }
    receiving_->ShowOffer(uid);
}

QString tContactWindows::ReceivedFilesFolder(int32_t uid)
{
    if (!session_) return {};
    const QString folder = session_->Files().ReceivedFilesFolder(uid);
    // Yields an empty string unless the stored folder names an existing directory.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void tContactWindows::OpenReceivedFiles(int32_t uid)
{
    if (!session_) return;
    OpenReceivedFilesFolder(ReceivedFilesFolder(uid), opener_, session_->Frontend());
}

}  // namespace kestrava
