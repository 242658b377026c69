/*
 * Per-contact settings dialog with four tabs. The constructor builds the pages and wires the
 * buttons. Prepare(uid) must run before each showing: it copies the contact's settings from the
 * file and fills every control. Toggling the avatar radios or the gating check boxes reruns
 * UpdateEnabled and ShowAvatar to keep dependent controls and the preview current. ButtonSaveClick
 * checks the paths with StorablePath and writes the controls into a copy of the loaded settings.
 * It then saves through the file, emits avatarChanged and accepts. File and folder pickers go
 * through Choose, which a chooser set with SetChooser replaces.
 */
#include "contacts/PersonForm.h"

#include "app/Frontend.h"
#include "base/Cp1251.h"
#include "contacts/ContactSettingsFile.h"
#include "ui/PictureFile.h"
#include "ui/PictureLabel.h"
#include "ui/ThemePictures.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

void tWordListEdit::keyPressEvent(QKeyEvent* event)
{
    // Space is dropped before the base handler, so typing cannot join two words on a line; every
    // other key is handled as usual.
    if (event->key() == Qt::Key_Space) return;
    QPlainTextEdit::keyPressEvent(event);
}

namespace {

QToolButton* PictureButton(const char* picture, QWidget* parent)
{
    // The button shows the named theme picture as its icon and draws flat until hovered.
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(ThemePixmap(QString::fromLatin1(picture))));
    button->setAutoRaise(true);
    return button;
}

QCheckBox* Box(const QString& text, QWidget* parent)
{
    return new QCheckBox(text, parent);
}

}  // namespace

// The Build functions create every control that the connect loop below uses, so they must run
// before it.
TPersonForm::TPersonForm(tContactSettingsFile& file, tFrontend& frontend, QString ownPictureBase, QWidget* parent)
    : QDialog(parent), file_(file), frontend_(frontend), ownPictureBase_(std::move(ownPictureBase))
{
    setWindowTitle(QStringLiteral("  Настройка под контакт"));
    setModal(true);
    PageControl = new QTabWidget(this);
    PageControl->addTab(BuildVisibility(), QStringLiteral("Видимость"));
    PageControl->addTab(BuildNotices(), QStringLiteral("Уведомления"));
    PageControl->addTab(BuildFiles(), QStringLiteral("Файлы"));
    PageControl->addTab(BuildSpam(), QStringLiteral("Анти-спам"));
    ButtonSave = new QPushButton(QStringLiteral("Сохранить"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    // As default button, Save is triggered by Enter.
    ButtonSave->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonSave);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);

    connect(ButtonSave, &QPushButton::clicked, this, &TPersonForm::ButtonSaveClick);
    // Cancel only rejects; neither settings_ nor the file is touched.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // These controls decide what the others enable and which picture the preview shows, so each
    // toggle refreshes both.
    for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{
             RadioNoAvatar, RadioMainAvatar, RadioAltAvatar, CheckAutoReceiveFiles, CheckAutoOpenFolder, CheckSpam})
        connect(control, &QAbstractButton::toggled, this, [this] {
            UpdateEnabled();
            ShowAvatar();
        });
}

QWidget* TPersonForm::BuildVisibility()
{
    auto* page = new QWidget(this);
    auto* group = new QGroupBox(QStringLiteral(" мини-Аватара "), page);
    RadioNoAvatar = new QRadioButton(QStringLiteral("Не показывать"), group);
    RadioMainAvatar = new QRadioButton(QStringLiteral("Показывать главную"), group);
    RadioAltAvatar = new QRadioButton(QStringLiteral("Показывать альтернативную"), group);
    ImageAvatar = new QLabel(group);
    // The preview is a fixed 64x64 label that scales any loaded picture to fit; it spans the three
    // radio rows.
    ImageAvatar->setFixedSize(64, 64);
    ImageAvatar->setScaledContents(true);
    ImageAvatar->setFrameShape(QFrame::StyledPanel);
    ButtonChoosePicture = PictureButton("zButtonOpenFolder", group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(RadioNoAvatar, 0, 0);
    grid->addWidget(RadioMainAvatar, 1, 0);
    grid->addWidget(RadioAltAvatar, 2, 0);
    grid->addWidget(ImageAvatar, 0, 1, 3, 1);
    // The choose button sits in row 2, beside the alternative-picture radio it serves.
    grid->addWidget(ButtonChoosePicture, 2, 2);
    CheckBlind2PStatus = Box(QStringLiteral("Не показывать контакту мой приватный статус"), page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(CheckBlind2PStatus);
    layout->addStretch();
    connect(ButtonChoosePicture, &QToolButton::clicked, this, &TPersonForm::ButtonChoosePictureClick);
    return page;
}

QWidget* TPersonForm::BuildNotices()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    // Each call lays out a three-row block: at `row` the two check boxes, at row+1 the label, at
    // row+2 the edit and its three buttons. The blocks are called at rows 0 and 3, leaving row 6
    // for the ban box.
    auto soundRow = [&](int row, QCheckBox*& inform, const QString& informText, QCheckBox*& play, QLineEdit*& edit,
                        const QString& label, QToolButton*& choose, QToolButton*& clear, QToolButton*& listen) {
        inform = Box(informText, page);
        play = Box(QStringLiteral("Оповещать звуком"), page);
        edit = new QLineEdit(page);
        choose = PictureButton("zButtonOpenFolder", page);
        clear = PictureButton("zButtonSetupDelete", page);
        listen = PictureButton("zButtonListen2sound", page);
        grid->addWidget(inform, row, 0);
        grid->addWidget(play, row, 1, 1, 4);
        grid->addWidget(new QLabel(label, page), row + 1, 0, 1, 5);
        grid->addWidget(edit, row + 2, 0, 1, 2);
        grid->addWidget(choose, row + 2, 2);
        grid->addWidget(clear, row + 2, 3);
        grid->addWidget(listen, row + 2, 4);
        // `edit` is captured by value after it has been assigned, so each block's buttons act on
        // their own edit.
        connect(choose, &QToolButton::clicked, this, [this, edit] { ChooseSound(edit); });
        connect(clear, &QToolButton::clicked, edit, &QLineEdit::clear);
        connect(listen, &QToolButton::clicked, this, [this, edit] { PlaySound(edit); });
    };
    soundRow(0, CheckInformIn, QStringLiteral("Оповещать о входе"), CheckPlayIn, EditSoundIn,
             QStringLiteral("Альтернативный звук входа"), ButtonChooseSoundIn, ButtonClearSoundIn, ButtonPlaySoundIn);
    soundRow(3, CheckInformOut, QStringLiteral("Оповещать о выходе"), CheckPlayOut, EditSoundOut,
             QStringLiteral("Альтернативный звук выхода"), ButtonChooseSoundOut, ButtonClearSoundOut,
             ButtonPlaySoundOut);
    CheckBanAnyNotices = Box(QStringLiteral("Не показывать мне всплывающие уведомления о контакте"), page);
    grid->addWidget(CheckBanAnyNotices, 6, 0, 1, 5);
    // The stretch row below the controls keeps them packed at the top of the page.
    grid->setRowStretch(7, 1);
    return page;
}

QWidget* TPersonForm::BuildFiles()
{
    auto* page = new QWidget(this);
    CheckAutoReceiveFiles = Box(QStringLiteral("Принимать файлы от контакта без моего участия"), page);
    EditFolder = new QLineEdit(page);
    ButtonChooseFolder = PictureButton("zButtonOpenFolder", page);
    ButtonClearFolder = PictureButton("zButtonSetupDelete", page);
    CheckFilesInSubfolders = Box(QStringLiteral("Файлы размещать в подпапки (по дате приёма)"), page);
    CheckNoticeAboutNewFile = Box(QStringLiteral("Информировать о получении файла"), page);
    CheckAutoOpenFolder = Box(QStringLiteral("Открывать папку с файлами после приёма"), page);
    CheckOpenFolderInMinimize = Box(QStringLiteral("Открывать в свернутом виде"), page);
    auto* grid = new QGridLayout(page);
    // Column 0 holds the folder edit, and columns 1 and 2 hold its buttons; the check boxes span
    // all three.
    grid->addWidget(CheckAutoReceiveFiles, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Альтернативная папка для приема файлов"), page), 1, 0, 1, 3);
    grid->addWidget(EditFolder, 2, 0);
    grid->addWidget(ButtonChooseFolder, 2, 1);
    grid->addWidget(ButtonClearFolder, 2, 2);
    grid->addWidget(CheckFilesInSubfolders, 3, 0, 1, 3);
    grid->addWidget(CheckNoticeAboutNewFile, 4, 0, 1, 3);
    grid->addWidget(CheckAutoOpenFolder, 5, 0, 1, 3);
    grid->addWidget(CheckOpenFolderInMinimize, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    connect(ButtonChooseFolder, &QToolButton::clicked, this, &TPersonForm::ButtonChooseFolderClick);
    // Clearing the edit leaves an empty folder path, which Save stores like any other text.
    connect(ButtonClearFolder, &QToolButton::clicked, EditFolder, &QLineEdit::clear);
    return page;
}

QWidget* TPersonForm::BuildSpam()
{
    auto* page = new QWidget(this);
    CheckSpam = Box(QStringLiteral("Блокировать сообщение, если встретилось слово:"), page);
    // The word list is a tWordListEdit, so it takes one word per line.
    MemoSpam = new tWordListEdit(page);
    CheckSpamCaseSensitive = Box(QStringLiteral("Учитывать регистр"), page);
    CheckNoticeContactAboutBan = Box(QStringLiteral("Уведомить контакт служебным сообщением"), page);
    CheckNoticeUserAboutBan = Box(QStringLiteral("Уведомить меня о произошедшей блокировке"), page);
    auto* layout = new QVBoxLayout(page);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckSpam, MemoSpam, CheckSpamCaseSensitive,
                                                      CheckNoticeContactAboutBan, CheckNoticeUserAboutBan})
        layout->addWidget(w);
    return page;
}

void TPersonForm::Prepare(int32_t uid)
{
    uid_ = uid;
    // The settings are reloaded on every Prepare; ButtonSaveClick later starts from this copy.
    settings_ = file_.Settings(uid);
    // "MAIN" and "NONE" are markers; any other stored value is the alternative picture's path in
    // CP1251. For example, "NONE" leaves altAvatar_ empty and checks RadioNoAvatar.
    altAvatar_ = settings_.Avatar == "MAIN" || settings_.Avatar == "NONE" ? QString() : FromCp1251(settings_.Avatar);
    PageControl->setCurrentIndex(0);
    // Re-enables Save, which the previous save left disabled.
    ButtonSave->setEnabled(true);
    RadioNoAvatar->setChecked(settings_.Avatar == "NONE");
    RadioMainAvatar->setChecked(settings_.Avatar == "MAIN");
    RadioAltAvatar->setChecked(!altAvatar_.isEmpty());
    CheckBlind2PStatus->setChecked(settings_.Blind2PStatus);
    CheckInformIn->setChecked(settings_.InformIn);
    CheckInformOut->setChecked(settings_.InformOut);
    CheckPlayIn->setChecked(settings_.PlayIn);
    CheckPlayOut->setChecked(settings_.PlayOut);
    EditSoundIn->setText(FromCp1251(settings_.AltSoundIn));
    EditSoundOut->setText(FromCp1251(settings_.AltSoundOut));
    CheckBanAnyNotices->setChecked(settings_.BanAnyNotices);
    CheckAutoReceiveFiles->setChecked(settings_.AutoReceiveFiles);
    EditFolder->setText(FromCp1251(settings_.AltFolder4Files));
    CheckFilesInSubfolders->setChecked(settings_.FilesInSubfolders);
    CheckNoticeAboutNewFile->setChecked(settings_.NoticeAboutNewFile);
    CheckAutoOpenFolder->setChecked(settings_.AutoOpenFolder);
    CheckOpenFolderInMinimize->setChecked(settings_.OpenFolderInMinimize);
    CheckSpam->setChecked(settings_.CheckSpam);
    // The stored spam list is shown one word per line, the form that ButtonSaveClick splits back.
    MemoSpam->setPlainText(SpamWords(settings_.SpamList).join(u'\n'));
    CheckSpamCaseSensitive->setChecked(settings_.SpamCaseSensitive);
    CheckNoticeContactAboutBan->setChecked(settings_.NoticeContactAboutBan);
    CheckNoticeUserAboutBan->setChecked(settings_.NoticeUserAboutBan);
    // toggled fires only on a change of state, so these calls make the enabled states and the
    // preview match even where no control changed.
    UpdateEnabled();
    ShowAvatar();
}

QString TPersonForm::OwnPicture() const
{
    // The first extension that exists wins; with both .png and .jpg present the .png is used. The
    // result is empty when none exists.
    for (const char* extension : {".png", ".gif", ".jpg", ".bmp"})
        if (QFileInfo::exists(ownPictureBase_ + QLatin1String(extension)))
            return ownPictureBase_ + QLatin1String(extension);
    return {};
}

void TPersonForm::ShowAvatar()
{
    // Clearing first leaves the preview empty for "no avatar" or when no picture is found.
    ImageAvatar->clear();
    const QString path = RadioMainAvatar->isChecked()  ? OwnPicture()
                         : RadioAltAvatar->isChecked() ? altAvatar_
                                                       : QString();
    if (!path.isEmpty()) LoadPictureFile(*ImageAvatar, false, path);
}

void TPersonForm::UpdateEnabled()
{
    // The picture button works only for the alternative picture.
    ButtonChoosePicture->setEnabled(RadioAltAvatar->isChecked());
    const bool automatic = CheckAutoReceiveFiles->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditFolder, ButtonChooseFolder, ButtonClearFolder, CheckFilesInSubfolders,
                                         CheckNoticeAboutNewFile, CheckAutoOpenFolder})
        w->setEnabled(automatic);
    // The minimise option needs both automatic receiving and the open-folder option.
    CheckOpenFolderInMinimize->setEnabled(automatic && CheckAutoOpenFolder->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{MemoSpam, CheckSpamCaseSensitive, CheckNoticeContactAboutBan,
                                                      CheckNoticeUserAboutBan})
        w->setEnabled(CheckSpam->isChecked());
}

QString TPersonForm::Choose(tChoice choice, const QString& start)
{
    // A chooser set through SetChooser replaces all three desktop dialogs.
    if (chooser_) return chooser_(choice, start);
    switch (choice) {
        case tChoice::Picture:
            return QFileDialog::getOpenFileName(this, {}, start,
                                                QStringLiteral("PNG, GIF, JPG, BMP (*.png *.gif *.jpg *.jpeg *.bmp)"));
        case tChoice::Sound:
            return QFileDialog::getOpenFileName(this, {}, start, QStringLiteral("WAVE (*.wav *.wave)"));
        case tChoice::Folder: {
            // The start folder is used only when it is an existing directory; the title gets a
            // leading blank.
            QFileDialog dialog(this, u' ' + folderTitle_, QFileInfo(start).isDir() ? start : QString());
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            // The dialog opens 16 pixels right of and below this window's top-left corner, at a
            // fixed 349x331 size.
            dialog.setGeometry(QRect(frameGeometry().topLeft() + QPoint(16, 16), QSize(349, 331)));
            // The first selected entry is returned, or an empty string when the dialog is
            // cancelled or nothing is selected.
            return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles()[0]
                                                                                           : QString();
        }
    }
    return {};
}

void TPersonForm::ButtonChoosePictureClick()
{
    const QString path = Choose(tChoice::Picture, altAvatar_);
    if (path.isEmpty()) return;
    QImage picture;
    // The picture is loaded once to check its format; on failure the warning shows and the
    // previous alternative picture stays.
    if (!LoadPictureFile(picture, path)) {
        frontend_.MessageDialog(QStringLiteral("Неверный формат картинки!"), tDialogKind::Warning, mbOK);
        return;
    }
    // Kept here until the window is saved; a cancel forgets it.
    altAvatar_ = path;
    ShowAvatar();
}

void TPersonForm::ChooseSound(QLineEdit* edit)
{
    const QString path = Choose(tChoice::Sound, edit->text());
    // A cancelled choice leaves the edit as it was.
    if (!path.isEmpty()) edit->setText(path);
}

void TPersonForm::PlaySound(const QLineEdit* edit)
{
    // Plays only when the text names an existing file, so an empty or stale path does nothing.
    if (QFileInfo(edit->text()).isFile()) frontend_.PlaySound({}, edit->text());
}

void TPersonForm::ButtonChooseFolderClick()
{
    const QString path = Choose(tChoice::Folder, EditFolder->text());
    if (!path.isEmpty()) EditFolder->setText(path);
}

void TPersonForm::ButtonSaveClick()
{
    // Starting from the loaded copy keeps the fields this window does not show as they were.
    tContactSettings s = settings_;
    // Paths that the file could not give back unchanged are refused.
    const QString alt = RadioAltAvatar->isChecked() ? altAvatar_ : QString();
    for (const QString& path : {alt, EditSoundIn->text(), EditSoundOut->text(), EditFolder->text()}) {
        if (StorablePath(path)) continue;
        frontend_.MessageDialog(
            QStringLiteral("Этот путь нельзя сохранить: в нём есть недопустимые символы.\r\n") + path,
            tDialogKind::Warning, mbOK);
        // The first refused path shows its warning and stops the save before anything is changed;
        // the window stays open.
        return;
    }
    // Disabling Save before storing blocks a second click while the store runs; Prepare enables it
    // again.
    ButtonSave->setEnabled(false);
    // The markers are stored for the first two radios. Under the alternative radio the stored
    // value stays when no picture is known; otherwise the path's bytes are stored, and that path
    // already passed the check above.
    s.Avatar = RadioNoAvatar->isChecked()     ? QByteArray("NONE")
               : RadioMainAvatar->isChecked() ? QByteArray("MAIN")
               : altAvatar_.isEmpty()         ? settings_.Avatar  // nothing chosen: as it was
                                              : *StorablePath(alt);
    s.Blind2PStatus = CheckBlind2PStatus->isChecked();
    s.InformIn = CheckInformIn->isChecked();
    s.InformOut = CheckInformOut->isChecked();
    s.PlayIn = CheckPlayIn->isChecked();
    s.PlayOut = CheckPlayOut->isChecked();
    s.AltSoundIn = *StorablePath(EditSoundIn->text());
    s.AltSoundOut = *StorablePath(EditSoundOut->text());
    s.BanAnyNotices = CheckBanAnyNotices->isChecked();
    s.AutoReceiveFiles = CheckAutoReceiveFiles->isChecked();
    s.AltFolder4Files = *StorablePath(EditFolder->text());
    s.FilesInSubfolders = CheckFilesInSubfolders->isChecked();
    s.NoticeAboutNewFile = CheckNoticeAboutNewFile->isChecked();
    s.AutoOpenFolder = CheckAutoOpenFolder->isChecked();
    s.OpenFolderInMinimize = CheckOpenFolderInMinimize->isChecked();
    s.CheckSpam = CheckSpam->isChecked();
    // Lines of the word list are turned back into the stored list by SpamListOf.
    s.SpamList = SpamListOf(MemoSpam->toPlainText().split(u'\n'));
    s.SpamCaseSensitive = CheckSpamCaseSensitive->isChecked();
    s.NoticeContactAboutBan = CheckNoticeContactAboutBan->isChecked();
    s.NoticeUserAboutBan = CheckNoticeUserAboutBan->isChecked();

    // A failed write is reported, but the window still emits avatarChanged and closes.
    if (file_.Save(uid_, s) == tContactSettingsFile::tSaved::Failed)
        frontend_.MessageDialog(file_.SaveFailureText(), tDialogKind::Error, mbOK);
    // The own picture is looked up again now, so the signal names the file present at save time.
    const QString picture = s.Avatar == "NONE" ? QString() : s.Avatar == "MAIN" ? OwnPicture() : FromCp1251(s.Avatar);
    // Only an existing file is passed; otherwise the receiver gets an empty string.
    emit avatarChanged(uid_, QFileInfo(picture).isFile() ? picture : QString());
    accept();
}

}  // namespace kestrava
