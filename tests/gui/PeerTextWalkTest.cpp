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
#include "gui/support/ProgramWalk.h"
#include "messaging/ChatForm.h"
#include "messaging/ConversationView.h"
#include "messaging/ServiceMessages.h"
#include "session/Accounts.h"
#include "session/Program.h"
#include "session/Session.h"
#include "session/UnlockForm.h"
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

using test::Describe;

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

// Looks at every widget of the program after a step.
class tWalk {
public:
    QStringList faults;
    // The windows where peer text was found.
    QSet<QString> carrying;

    void Run(const QString& step)
    {
        step_ = step;
        carryingNow_.clear();
        for (QWidget* widget : QApplication::allWidgets()) Check(widget);
        for (QWidget* window : QApplication::topLevelWidgets()) Size(window);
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

constexpr int32_t kPeer = 40000004;
constexpr int32_t kLongPeer = 40000005;

class PeerTextWalk : public test::tProgramWalk {
protected:
    void Look(const QString& step) override { walk.Run(step); }
    tWalk walk;
};

TEST_F(PeerTextWalk, NoWindowTakesPeerTextForMarkup)
{
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<tHostile>& hostile = Hostile();
    std::vector<test::tWalkContact> contacts;
    for (const int32_t uid : {kPeer, kLongPeer}) {
        const bool longOne = uid == kLongPeer;
        const auto text = [&](int i) { return hostile[longOne ? 4 : i].text; };
        test::tWalkContact c{.uid = uid,
                             .address = longOne ? "127.0.0.10" : "127.0.0.9",
                             .name = text(0),
                             .group = text(1),
                             .phrase = text(2),
                             .nick = longOne ? text(4) : QString(),
                             .phone = text(3),
                             .appointment = text(1),
                             .phrase2 = text(0),
                             .compName = text(2),
                             // File names: where its files go, the sounds of its arrival.
                             .altFolder = QStringLiteral("/tmp/") + text(3),
                             .altSound = text(1) + QStringLiteral(".wav")};
        for (const tHostile& h : hostile) c.messages << h.text;
        contacts.push_back(c);
        Arrive(c);
    }
    program->Contacts().List().RebuildContactList();
    Step(QStringLiteral("the contact list"), [] {});
    for (const test::tWalkContact& c : contacts) {
        WalkContact(c);
        auto& chat = dynamic_cast<TChatForm&>(program->Session()->MessageWindows().Window(c.uid)->View());
        EXPECT_TRUE(chat.View().document()->toPlainText().contains(hostile[1].text)) << "shown as typed";
    }
    WalkShell(hostile[0].text + u' ' + hostile[1].text + u' ' + hostile[3].text, QStringLiteral("Ks"));
    // The start-up window lists a user whose nick is markup.
    WalkStartup(hostile[0].text, hostile[1].text);
    WalkRest();

    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(u'\n').toStdString();
    // The peer's texts did reach the windows that show them.
    for (const char* form :
         {"kestrava::TPopupAboutUserForm", "kestrava::TTrayNoticeForm", "kestrava::TChatForm", "kestrava::THistoryForm",
          "kestrava::TAboutUserForm", "kestrava::TServiceMessageForm", "kestrava::TStartupForm"})
        EXPECT_TRUE(walk.carrying.contains(QLatin1String(form))) << form;
}

}  // namespace
}  // namespace kestrava
