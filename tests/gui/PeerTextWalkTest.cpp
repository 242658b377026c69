// Peer text is never markup, in any window. A contact whose every text is
// markup (name, group, nick, phone, appointment, phrases, profile, messages)
// is shown by the whole program; after each step that opens something the
// walk looks at every widget there is. The steps open windows through the
// program's own menus and actions, enumerated, so that a window a new menu
// item opens is walked without new code here; and every window of ours that
// no step showed is shown at the end and walked as it stands.
#include "app/Frontend.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/SystemRandom.h"
#include "contacts/ContactListView.h"
#include "contacts/FindContactsForm.h"
#include "contacts/PopupAboutUserForm.h"
#include "messaging/ChatForm.h"
#include "messaging/ConversationView.h"
#include "messaging/ServiceMessages.h"
#include "session/Accounts.h"
#include "session/Program.h"
#include "session/Session.h"
#include "session/UnlockForm.h"
#include "support/RecordingOpener.h"
#include "support/Wait.h"
#include "ui/MainContactList.h"
#include "ui/MainForm.h"
#include "ui/TrayNoticeForm.h"
#include "ui/TrayPort.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace kestrava {
namespace {

// What a hostile peer puts in every text it has. Each begins with a tag Qt
// knows, so that a text in the automatic format is taken for markup, and
// holds a word of its own, by which the walk finds it wherever it went.
struct tHostile {
    QString text;
    QString word;
};
const std::vector<tHostile>& Hostile()
{
    static const std::vector<tHostile> texts{
        {QStringLiteral("<b>KsBold</b>"), QStringLiteral("KsBold")},
        {QStringLiteral("<img src=\"file:///etc/passwd\">KsImg"), QStringLiteral("KsImg")},
        {QStringLiteral("<a href=\"#ks\">KsLink</a>"), QStringLiteral("KsLink")},
        {QStringLiteral("<table><tr><td>KsTable</td></tr></table>"), QStringLiteral("KsTable")},
        {QStringLiteral("<u>") + QString(10000, u'y') + QStringLiteral("</u>"), QString(12, u'y')},
    };
    return texts;
}

bool HoldsPeerText(const QString& text)
{
    return std::any_of(Hostile().begin(), Hostile().end(), [&](const tHostile& h) { return text.contains(h.word); });
}

// The tag of a hostile text as it was sent, and as escaping makes it.
bool HoldsRawTag(const QString& text)
{
    return std::any_of(Hostile().begin(), Hostile().end(),
                       [&](const tHostile& h) { return text.contains(h.text.left(8)); });
}
bool HoldsEscapedTag(const QString& text)
{
    return std::any_of(Hostile().begin(), Hostile().end(),
                       [&](const tHostile& h) { return text.contains(h.text.left(8).toHtmlEscaped()); });
}

QString Describe(const QWidget* widget)
{
    const QWidget* window = widget->window();
    return QString::fromLatin1(window->metaObject()->className()) + u'/' +
           QString::fromLatin1(widget->metaObject()->className()) + u'"' + widget->objectName() + u'"';
}

// Looks at every widget of the program after a step.
class tWalk {
public:
    QStringList faults;
    // The windows where peer text was found, and those seen on the screen.
    QSet<QString> carrying;
    QSet<const QWidget*> seen;

    void Run(const QString& step)
    {
        step_ = step;
        carryingNow_.clear();
        for (QWidget* widget : QApplication::allWidgets()) Check(widget);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            Size(window);
            if (window->isVisible()) seen.insert(window);
        }
    }

private:
    void Fault(const QWidget* widget, const QString& what)
    {
        faults << step_ + QStringLiteral(": ") + Describe(widget) + QStringLiteral(": ") + what;
    }
    void Found(const QWidget* widget)
    {
        carrying.insert(QString::fromLatin1(widget->window()->metaObject()->className()));
        carryingNow_.insert(widget->window());
    }

    // A text Qt shows as it is (a title, a caption, an item, an edit box).
    void Plain(const QWidget* widget, const QString& text, const char* what)
    {
        if (!HoldsPeerText(text)) return;
        Found(widget);
        if (HoldsEscapedTag(text)) Fault(widget, QLatin1String(what) + QStringLiteral(" shows escaped markup"));
    }
    // A tooltip, which Qt takes for markup when it looks like markup.
    void Tip(const QWidget* widget, const QString& tip, const char* what)
    {
        if (!HoldsPeerText(tip)) return;
        Found(widget);
        if (Qt::mightBeRichText(tip)) {
            if (HoldsRawTag(tip)) Fault(widget, QLatin1String(what) + QStringLiteral(" takes peer text for markup"));
        } else if (HoldsEscapedTag(tip)) {
            Fault(widget, QLatin1String(what) + QStringLiteral(" shows escaped markup"));
        }
    }
    void Document(const QWidget* widget, const QTextDocument& document)
    {
        const QString text = document.toPlainText();
        if (HoldsPeerText(text)) Found(widget);
        if (HoldsEscapedTag(text)) Fault(widget, QStringLiteral("the document shows escaped markup"));
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat() && format.toImageFormat().name().contains(QStringLiteral("passwd")))
                    Fault(widget, QStringLiteral("the document loads a picture a peer named"));
                if (format.isAnchor() && format.anchorHref() == QStringLiteral("#ks"))
                    Fault(widget, QStringLiteral("the document has a link a peer wrote as markup"));
                if (HoldsPeerText(it.fragment().text())) Tip(widget, format.toolTip(), "a hint in the document");
            }
    }
    void Items(const QAbstractItemView* view)
    {
        const QAbstractItemModel* model = view->model();
        if (!model) return;
        const int rows = std::min(model->rowCount(), 500);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                Plain(view, index.data(Qt::DisplayRole).toString(), "an item");
                Tip(view, index.data(Qt::ToolTipRole).toString(), "an item's hint");
            }
    }

    void Check(QWidget* widget)
    {
        if (widget->isWindow()) Plain(widget, widget->windowTitle(), "the title");
        Tip(widget, widget->toolTip(), "the hint");
        if (auto* label = qobject_cast<QLabel*>(widget); label && HoldsPeerText(label->text())) {
            Found(label);
            // The guard: peer text only ever in a plain label.
            if (label->textFormat() != Qt::PlainText)
                Fault(label, Qt::mightBeRichText(label->text())
                                 ? QStringLiteral("the label takes peer text for markup")
                                 : QStringLiteral("peer text in a label of the automatic format"));
            if (HoldsEscapedTag(label->text())) Fault(label, QStringLiteral("the label shows escaped markup"));
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) Plain(button, button->text(), "the caption");
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) Plain(edit, edit->text(), "the edit box");
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) Plain(edit, edit->toPlainText(), "the text box");
        if (auto* edit = qobject_cast<QTextEdit*>(widget)) Document(edit, *edit->document());
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) Items(view);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) Plain(combo, combo->itemText(i), "a choice");
        if (auto* menu = qobject_cast<QMenu*>(widget))
            for (const QAction* action : menu->actions()) {
                Plain(menu, action->text(), "a menu item");
                if (menu->toolTipsVisible()) Tip(menu, action->toolTip(), "a menu item's hint");
            }
    }
    // A window that grows with a peer's text leaves the screen.
    void Size(QWidget* window)
    {
        if (!window->isVisible() || !window->screen() || !carryingNow_.contains(window)) return;
        const QRect area = window->screen()->availableGeometry();
        if (window->width() > area.width() || window->height() > area.height())
            Fault(window, QStringLiteral("the window is larger than the screen (%1 x %2)")
                              .arg(window->width())
                              .arg(window->height()));
    }

    QString step_;
    QSet<const QWidget*> carryingNow_;
};

// A tray of the test's own.
class tQuietTray : public tTrayPort {
public:
    bool Available() const override { return true; }
    void Show(const QIcon&, const QString&) override { shown_ = true; }
    void Remove() override { shown_ = false; }
    bool Shown() const override { return shown_; }
    void Click(tTrayButton button) { emit released(button, QPoint(700, 550)); }

private:
    bool shown_ = false;
};

constexpr int32_t kPeer = 40000004;
constexpr int32_t kLongPeer = 40000005;

class PeerTextWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        port = test::FreeLoopbackPort(3);
        ASSERT_NE(port, 0);
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
        auto accounts = tAccounts::Open(folders, random);
        ASSERT_TRUE(accounts);
        const tAccountResult result = accounts->Register({.nickName = QStringLiteral("Анна"),
                                                          .password = kPassword,
                                                          .confirmation = kPassword,
                                                          .groupName = QStringLiteral("Склад"),
                                                          .isMale = false},
                                                         true);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        QFile settings(folders.UserFile(result.user.uid, tUserFileKind::Settings));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Net]\r\nAutoScan=0\r\nStartIP=0.0.0.1\r\nFinishIP=0.0.0.0\r\n");
    }
    void TearDown() override
    {
        if (program) program->Exit();
        program.reset();
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // Runs a step that may open a modal window or a pop-up in a loop of its
    // own: the walk looks at it from inside that loop, then closes it.
    void Step(const QString& name, const std::function<void()>& open)
    {
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* open = QApplication::activePopupWidget();
            if (!open) open = QApplication::activeModalWidget();
            if (!open) return;
            walk.Run(name + QStringLiteral(" (in its loop)"));
            if (auto* dialog = qobject_cast<QDialog*>(open))
                dialog->reject();
            else
                open->close();
        });
        poll.start();
        open();
        poll.stop();
        QApplication::processEvents();
        walk.Run(name);
    }

    void Dispatch(const QByteArray& command)
    {
        static int id = 20000000;
        program->Session()->Dispatcher().DispatchNetMessage(
            QByteArray::number(program->Session()->OwnUid()) + ':' + QByteArray::number(++id) + ':' + command,
            "127.0.0.9");
    }
    static QByteArray Text(const QString& text) { return EncodeBase64(ToCp1251(text)); }
    // A contact arrives as a peer announces itself, every text hostile.
    void Arrive(int32_t uid, const QByteArray& address, const QString& name, const QString& group,
                const QString& phrase)
    {
        static int id = 30000000;
        program->Session()->Dispatcher().DispatchNetMessage(
            "0:" + QByteArray::number(++id) + ':' + QByteArray::number(uid) + ":Welcome:" + Text(name) + ':' +
                Text(group) + ":pc9:OFFICE:1:0:Online:0:" + Text(phrase) + ':',
            address);
    }

    QPoint RowPoint(int32_t uid)
    {
        tContactListView& view = program->Contacts().View();
        tSession& session = *program->Session();
        const int contact = session.Contacts().FindContactByUid(uid);
        const auto& rows = session.Contacts().ListRows;
        const auto row = std::find(rows.begin(), rows.end(), contact);
        if (row == rows.end()) {
            ADD_FAILURE() << "no row for " << uid << " of " << rows.size();
            return {};
        }
        const QRect rect = view.visualRect(view.model()->index(int(row - rows.begin()), 0));
        if (!rect.isValid())
            ADD_FAILURE() << "row " << (row - rows.begin()) << " of " << view.model()->rowCount() << " not shown";
        return rect.center();
    }

    const QString kPassword = QStringLiteral("секрет");
    QTemporaryDir dir;
    tFolders folders{QStringLiteral("/program"), dir.filePath(QStringLiteral("data"))};
    tSystemRandom random;
    uint16_t port = 0;
    std::unique_ptr<tProgram> program;
    tQuietTray* tray = nullptr;
    tWalk walk;
};

TEST_F(PeerTextWalk, NoWindowTakesPeerTextForMarkup)
{
    program = std::make_unique<tProgram>(
        tProgramOptions{.programFolder = QFileInfo(QStringLiteral(KESTRAVA_THEMES_DIR)).path(),
                        .dataFolder = folders.DataFolder(),
                        .address = "127.0.0.3",
                        .port = port});
    auto fake = std::make_unique<tQuietTray>();
    tray = fake.get();
    program->SetTray(std::move(fake));
    program->SetLinkOpener(std::make_unique<test::tRecordingOpener>());
    int exitCode = -1;
    ASSERT_TRUE(program->Create(exitCode));
    Step(QStringLiteral("start"), [&] { program->Start(); });
    ASSERT_NE(program->Session(), nullptr);
    tSession& session = *program->Session();

    const std::vector<tHostile>& hostile = Hostile();
    Arrive(kPeer, "127.0.0.9", hostile[0].text, hostile[1].text, hostile[2].text);
    Arrive(kLongPeer, "127.0.0.10", hostile[4].text, hostile[4].text, hostile[4].text);
    for (const int32_t uid : {kPeer, kLongPeer}) {
        const int index = session.Contacts().FindContactByUid(uid);
        ASSERT_GE(index, 0);
        tContact& c = session.Contacts().ContactTable[size_t(index)];
        const bool longOne = uid == kLongPeer;
        c.Nick = longOne ? ToCp1251(hostile[4].text) : QByteArray();
        c.Phone = ToCp1251(hostile[longOne ? 4 : 3].text);
        c.Appointment = ToCp1251(hostile[longOne ? 4 : 1].text);
        c.Phrase2 = ToCp1251(hostile[longOne ? 4 : 0].text);
        c.CompName = ToCp1251(hostile[longOne ? 4 : 2].text);
        // File names: where the contact's files go, the sounds of its arrival.
        c.AltFolder4Files = ToCp1251(QStringLiteral("/tmp/") + hostile[longOne ? 4 : 3].text);
        c.AltSoundIn = ToCp1251(hostile[longOne ? 4 : 1].text + QStringLiteral(".wav"));
    }
    program->Contacts().List().RebuildContactList();
    Step(QStringLiteral("the contact list"), [] {});

    for (const int32_t uid : {kPeer, kLongPeer}) {
        const QString who = uid == kPeer ? QStringLiteral("the contact") : QStringLiteral("the long contact");
        tContactListView& view = program->Contacts().View();
        // The pop-up over the list.
        const QPoint point = RowPoint(uid);
        ASSERT_FALSE(point.isNull());
        view.cursorPos = [&view, point] { return view.viewport()->mapToGlobal(point); };
        Step(who + QStringLiteral(": the pop-up"), [&] {
            view.PointerMoved(point, view.viewport()->mapToGlobal(point), true);
            view.AboutUserTimerTimer();
            ASSERT_NE(view.PopupAbout(), nullptr);
            EXPECT_TRUE(view.PopupAbout()->isVisible());
        });
        view.ClosePopupAbout();
        // The typing notice, while the window is not on the screen.
        Step(who + QStringLiteral(": the typing notice"), [&] { Dispatch(QByteArray::number(uid) + ":Typing"); });
        program->TrayNotice().CloseNotice();
        // A message, and its menus; then every button of the window.
        Step(who + QStringLiteral(": a message"), [&] {
            for (const tHostile& h : hostile) Dispatch(QByteArray::number(uid) + ":TextMessage:" + Text(h.text));
            session.MessageWindows().OpenMessageWindow(uid, true);
        });
        auto& chat = dynamic_cast<TChatForm&>(session.MessageWindows().Window(uid)->View());
        EXPECT_TRUE(chat.View().document()->toPlainText().contains(hostile[1].text)) << "shown as typed";
        Step(who + QStringLiteral(": the conversation's menu"),
             [&] { emit chat.View().customContextMenuRequested(QPoint(5, 5)); });
        for (QToolButton* button : chat.findChildren<QToolButton*>()) {
            // Emptying the conversation would leave nothing to look at.
            if (button->objectName() == QStringLiteral("zButtonClearDialog") || !button->isEnabled()) continue;
            Step(who + QStringLiteral(": the window's button ") + button->objectName(), [&] { button->click(); });
        }
        // The list's menus, and every item of them but the deletion.
        const QPoint at = view.viewport()->mapToGlobal(point);
        const int row = view.indexAt(point).row();
        Step(who + QStringLiteral(": the row's menu"), [&] { view.OpenRowMenu(row, at); });
        for (int item = 0; item < 7; ++item)
            Step(who + QStringLiteral(": menu item %1").arg(item), [&] { view.RunContactMenuItem(uid, item, point); });
        const int group = session.Contacts().GroupOf(session.Contacts().FindContactByUid(uid));
        // Closing every group goes first: the last item opens them again.
        for (const int item : {1, 2, 3, 0})
            Step(who + QStringLiteral(": group menu item %1").arg(item),
                 [&] { view.RunGroupMenuItem(session.Contacts().GroupTable[size_t(group)].GroupName, item, point); });
    }

    // The main window's buttons, the tray menu, the set-up items.
    for (int action = 0; action <= int(tMainAction::StatusPopup); ++action)
        Step(QStringLiteral("main action %1").arg(action),
             [&] { program->MainForm().Actions().Run(tMainAction(action)); });
    // The search finds the contacts by their texts.
    TFindContactsForm& find = program->Contacts().View().FindContactsForm();
    for (QRadioButton* field : {find.NickName_RButton, find.Appointment_RButton, find.Phone_RButton})
        Step(QStringLiteral("the search by ") + field->text(), [&] {
            field->setChecked(true);
            find.FindData_Edit->setText(QStringLiteral("Ks"));
            find.FindData_EditChange();
            find.show();
        });
    Step(QStringLiteral("the tray menu"), [&] { program->ShowTrayMenu(QPoint(700, 550)); });
    for (int item = 0; item < 2; ++item)
        Step(QStringLiteral("set-up item %1").arg(item), [&] { program->RunSetupItem(item); });
    // What the engine tells the user, with a peer's text in it.
    Step(QStringLiteral("a service message"),
         [&] { session.Frontend().PostServiceMessage(hostile[0].text + u' ' + hostile[1].text, true); });
    Step(QStringLiteral("an anecdote"), [&] { emit session.Service().anecdoteArrived(kPeer, hostile[3].text, true); });
    Step(QStringLiteral("a message dialog"),
         [&] { session.Frontend().MessageDialog(hostile[1].text, tDialogKind::Warning, mbOK); });
    // Locked, the unlock window.
    Step(QStringLiteral("the unlock window"), [&] {
        program->LockProgram();
        tray->Click(tTrayButton::Left);
    });
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* unlock = qobject_cast<TUnlockForm*>(window)) {
            unlock->EditPassword->setText(kPassword);
            unlock->EditPasswordReturnPressed();
        }
    EXPECT_FALSE(session.Presence().Locked());

    // The start-up window lists a user whose nick is markup.
    auto accounts = tAccounts::Open(folders, random);
    ASSERT_TRUE(accounts);
    ASSERT_TRUE(
        accounts->Register({.nickName = hostile[0].text, .groupName = hostile[1].text, .isMale = true}, true).ok);
    Step(QStringLiteral("the start-up window"), [&] { program->ChangeUser(); });

    // Every window of ours that no step showed, as it stands.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QString name = QString::fromLatin1(window->metaObject()->className());
        if (!name.startsWith(QStringLiteral("kestrava::")) || walk.seen.contains(window)) continue;
        QPointer<QWidget> shown(window);
        Step(QStringLiteral("shown as it stands: ") + name, [&] { window->show(); });
        if (shown) shown->hide();
    }

    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(u'\n').toStdString();
    // The peer's texts did reach the windows that show them.
    for (const char* form :
         {"kestrava::TPopupAboutUserForm", "kestrava::TTrayNoticeForm", "kestrava::TChatForm", "kestrava::THistoryForm",
          "kestrava::TAboutUserForm", "kestrava::TServiceMessageForm", "kestrava::TStartupForm"})
        EXPECT_TRUE(walk.carrying.contains(QLatin1String(form))) << form;
}

}  // namespace
}  // namespace kestrava
