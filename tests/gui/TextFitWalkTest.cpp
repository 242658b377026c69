// No text of the program is cut, and every text a user sees is Russian. The
// contacts carry long but ordinary texts (a name of 40 letters, a phone of
// 20 digits, every date filled, a long appointment); the walk opens every
// window, pop-up and menu there is and measures each label, button and menu
// item against the room it has at the fonts in use. The same walk looks for
// internal names and English words in what is shown.
#include "gui/support/ProgramWalk.h"
#include "session/Session.h"
#include "ui/MainContactList.h"
#include "ui/MiniPopupForm.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

namespace kestrava {
namespace {

using test::Describe;

// A caption as it shows: "&" marks the shortcut key, "&&" is an ampersand.
QString Shown(QString text)
{
    // "&&" first becomes a placeholder so that removing single ampersands spares it: "Save &&
    // &Quit" turns into "Save \x01 &Quit", then "Save \x01 Quit", then "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

// Words a Russian user meets as they are: the program's name and the
// abbreviations of the trade.
const QStringList& AllowedLatin()
{
    // Each Latin run found by Read is matched whole and case-sensitively against these, so "ip" is
    // still a fault.
    static const QStringList words{QStringLiteral("Kestrava"), QStringLiteral("UID"),  QStringLiteral("IP"),
                                   QStringLiteral("Caps"),     QStringLiteral("Lock"), QStringLiteral("RSS")};
    return words;
}

// Collects faults over the whole walk: Run is called after each step with that step's name, and
// each distinct fault is kept once, tagged with the first step that showed it.
class tFitWalk {
public:
    // Each entry reads "step: widget: what".
    QStringList faults;
    // Texts the test put in (names, host names): shown as they are.
    QStringList data;
    // Internal names that a user must never read.
    QStringList internal{QStringLiteral("Vornelka")};

    void Run(const QString& step)
    {
        // Kept for Fault, which prefixes every fault with it.
        step_ = step;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // The hidden diagnostics window for administrators keeps its
            // technical captions.
            if (!window->isVisible() || window->inherits("kestrava::TForm1")) continue;
            if (window->isWindow()) Read(window, window->windowTitle(), "the title");
            // The window itself is checked, then each visible descendant.
            Check(window);
            for (QWidget* widget : window->findChildren<QWidget*>())
                if (widget->isVisible()) Check(widget);
        }
    }

private:
    void Fault(const QWidget* widget, const QString& what)
    {
        // The key leaves out the step, so the same widget and message found again at a later step
        // is not repeated.
        const QString line = Describe(widget) + QStringLiteral(": ") + what;
        // The same fault seen after many steps is told once.
        if (told_.contains(line)) return;
        told_.insert(line);
        faults << step_ + QStringLiteral(": ") + line;
    }

    // Whether the text a user reads is ours, Russian and no internal name.
    void Read(const QWidget* widget, QString text, const char* what)
    {
        // A blank or whitespace-only text has nothing to read.
        if (text.trimmed().isEmpty()) return;
        for (const QString& name : internal)
            if (text.contains(name))
                Fault(widget, QLatin1String(what) + QStringLiteral(" shows the internal name \"") + name +
                                  QStringLiteral("\": ") + text);
        // Catches words like "TMainForm", "tContact" or "zIconHistory": a T and a capital ending
        // in Form, or t or z followed by a capital. Only the first match in a text is reported.
        static const QRegularExpression className(QStringLiteral("\\b(T[A-Z]\\w*Form|t[A-Z]\\w+|z[A-Z]\\w+)\\b"));
        if (const auto match = className.match(text); match.hasMatch())
            Fault(widget, QLatin1String(what) + QStringLiteral(" shows the internal name \"") + match.captured() +
                              QStringLiteral("\""));
        // One date format everywhere: day/month/year, as the headings write it.
        static const QRegularExpression otherDate(QStringLiteral("\\b\\d{1,2}[.-]\\d{1,2}[.-]\\d{4}\\b"));
        // Flags "28.09.1987" or "28-09-1987"; dates written with slashes pass.
        if (const auto match = otherDate.match(text); match.hasMatch())
            Fault(widget, QLatin1String(what) + QStringLiteral(" writes a date otherwise: ") + match.captured());
        // Texts the test itself put in are cut out only before the Latin check, so a host name
        // like "snab-workstation-27" is not taken for English while internal names in it are still
        // caught.
        for (const QString& given : data) text.remove(given);
        // Runs of two or more Latin letters; a single letter passes, and only the first foreign
        // word of a text is reported because of the break below.
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString found = it.next().captured();
            if (!AllowedLatin().contains(found)) {
                Fault(widget, QLatin1String(what) + QStringLiteral(" is not Russian (\"") + found +
                                  QStringLiteral("\"): ") + text);
                break;
            }
        }
    }

    void Cut(const QWidget* widget, const QString& text, int need, int room)
    {
        Fault(widget, QStringLiteral("\"%1\" needs %2 pixels, has %3").arg(text).arg(need).arg(room));
    }

    void Label(const QLabel* label)
    {
        const QString text = label->text();
        // A label that shows a pixmap has no text to measure.
        if (text.isEmpty() || !label->pixmap().isNull()) return;
        const bool rich =
            label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QString plain = text;
        const int margin = label->margin();
        // The room is the contents rectangle minus the label's margin on every side.
        const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        if (rich) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(text);
            plain = document.toPlainText();
            // Wrapped rich text is laid out at the room's width, so only its height can overflow;
            // unwrapped text keeps its natural width.
            if (label->wordWrap()) document.setTextWidth(room.width());
            const QSize need = document.size().toSize();
            // One pixel of slack absorbs rounding of the document's fractional size.
            if (need.width() > room.width() + 1 || need.height() > room.height() + 1)
                Cut(label, plain, label->wordWrap() ? need.height() : need.width(),
                    label->wordWrap() ? room.height() : room.width());
        } else {
            const QFontMetrics metrics(label->font());
            const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
            // Unwrapped text gets a 65536-pixel box so the width measured is its natural one;
            // wrapped text breaks at the room's width and can only grow in height.
            const QRect need = metrics.boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 1 << 16, 1 << 16),
                                                    flags | Qt::AlignLeft | Qt::AlignTop, text);
            if (need.width() > room.width())
                Cut(label, text, need.width(), room.width());
            else if (need.height() > room.height())
                Fault(label, QStringLiteral("\"%1\" needs %2 pixels of height, has %3")
                                 .arg(text)
                                 .arg(need.height())
                                 .arg(room.height()));
        }
        // A U+2026 ellipsis counts as elision; three typed dots, as in "Пишет...", are other
        // characters and pass.
        if (plain.contains(QChar(0x2026))) Fault(label, QStringLiteral("\"%1\" is elided").arg(plain));
        // The plain form is read, so HTML tags of rich text are not taken for English words.
        Read(label, plain, "the label");
    }

    void Button(QAbstractButton* button)
    {
        const QString text = Shown(button->text());
        // Read runs before the empty test, but it skips blank text itself.
        Read(button, text, "the caption");
        if (text.isEmpty()) return;
        const QFontMetrics metrics(button->font());
        const int textWidth = metrics.horizontalAdvance(text);
        // Four pixels are counted between an icon and its text.
        const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        QStyle* style = button->style();
        int room = 0, need = textWidth;
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
            // The style's contents rectangle for this text and icon gives the room; a flat button
            // is described as flat because its contents rectangle may differ.
            room = style->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
            need += iconWidth;
            // A menu button's arrow takes width from the text.
            if (push->menu()) need += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
        } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
            // An icon-only tool button shows no text to measure.
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
            const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
            // Room is the width inside the frame on both sides, less the arrow of a split button.
            room = tool->width() - 2 * frame;
            if (tool->popupMode() == QToolButton::MenuButtonPopup)
                room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool);
            // Only text beside the icon adds the icon's width; other tool button styles measure
            // the text alone.
            if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) need += iconWidth;
        } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const bool check = qobject_cast<QCheckBox*>(button);
            // The contents rectangle leaves out the check or radio indicator.
            room = style
                       ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option,
                                        button)
                       .width();
            need += iconWidth;
        } else {
            // Other button kinds are read but not measured.
            return;
        }
        if (need > room) Cut(button, text, need, room);
    }

    void Menu(QMenu* menu)
    {
        for (QAction* action : menu->actions())
            if (action->isVisible()) Read(menu, Shown(action->text()), "a menu item");
        // The menu measures its items itself; a width set from outside may be less.
        const int need = menu->sizeHint().width();
        if (need > menu->width()) {
            QStringList texts;
            for (const QAction* action : menu->actions())
                if (!action->text().isEmpty()) texts << Shown(action->text());
            // All captions are joined into one fault because the menu as a whole is too narrow;
            // with need 240 and width 200 it reads "a | b: needs 240 pixels, has 200".
            Cut(menu, texts.join(QStringLiteral(" | ")), need, menu->width());
        }
    }

    // A box the user cannot type into, or the date of a date field, shows
    // its text whole.
    void Edit(QLineEdit* edit)
    {
        Read(edit, edit->placeholderText(), "the edit box's hint");
        // A line edit inside a spin box, such as a date field, is read as the field, and its cut
        // is blamed on the spin box.
        const bool field = qobject_cast<QAbstractSpinBox*>(edit->parentWidget());
        if (field) Read(edit->parentWidget(), edit->text(), "the field");
        // An editable plain box scrolls its text, so only read-only boxes and spin box fields must
        // show it whole.
        if (!edit->isReadOnly() && !field) return;
        // A password echo shows no text, and an empty box has nothing to measure.
        if (edit->echoMode() != QLineEdit::Normal || edit->text().isEmpty()) return;
        const QMargins margins = edit->textMargins();
        // QLineEdit keeps two pixels on either side of the text.
        const int room = edit->contentsRect().width() - margins.left() - margins.right() - 4;
        const int need = edit->fontMetrics().horizontalAdvance(edit->text());
        // A box cannot wrap: one whose window already fills the screen's
        // width has all the room there is.
        const QScreen* screen = edit->screen();
        // A window within 20 pixels of the available screen width is taken to fill it.
        if (screen && edit->window()->frameGeometry().width() >= screen->availableGeometry().width() - 20) return;
        if (need > room) Cut(field ? edit->parentWidget() : edit, edit->text(), need, room);
    }

    void Check(QWidget* widget)
    {
        // A widget of zero width or height is skipped entirely, tooltip included.
        if (widget->width() <= 0 || widget->height() <= 0) return;
        if (!widget->toolTip().isEmpty()) {
            QTextDocument tip;
            tip.setHtml(widget->toolTip());
            // A rich tooltip is read as plain text so its tags are not flagged.
            Read(widget, Qt::mightBeRichText(widget->toolTip()) ? tip.toPlainText() : widget->toolTip(), "the hint");
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) Label(label);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) Button(button);
        if (auto* menu = qobject_cast<QMenu*>(widget)) Menu(menu);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) Edit(edit);
        if (auto* box = qobject_cast<QGroupBox*>(widget)) Read(box, Shown(box->title()), "the box's title");
        if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i) Read(tabs, Shown(tabs->tabText(i)), "a tab");
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) Read(combo, combo->itemText(i), "a choice");
        // Only column 0 of at most the first 200 rows is read.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model())
            for (int row = 0; row < std::min(view->model()->rowCount(), 200); ++row)
                Read(view, view->model()->index(row, 0).data().toString(), "an item");
        if (auto* popup = qobject_cast<TMiniPopupForm*>(widget))
            for (int i = 0; i < popup->Entries().size(); ++i) {
                const QString& text = popup->Entries()[i].text;
                Read(popup, text, "a pop-up entry");
                const int need = popup->fontMetrics().horizontalAdvance(text);
                if (need > popup->TextRoom(i).width()) Cut(popup, text, need, popup->TextRoom(i).width());
            }
    }

    QString step_;
    // Fault lines without the step, for telling each fault once.
    QSet<QString> told_;
};

constexpr int32_t kColleague = 40000006;
constexpr int32_t kNamesake = 40000007;

class TextFitWalk : public test::tProgramWalk {
protected:
    // Set before StartProgram, which the test calls afterwards.
    TextFitWalk()
    {
        // 40 letters.
        ownNick = QStringLiteral("Александра Константиновна Преображенская");
    }
    // Each step of the walk runs the whole check under that step's name.
    void Look(const QString& step) override { walk.Run(step); }
    tFitWalk walk;
};

TEST_F(TextFitWalk, NoTextIsCutAndEveryTextIsRussian)
{
    // Guards the 40-letter premise; each Cyrillic letter is one UTF-16 unit, so size counts
    // letters.
    ASSERT_EQ(ownNick.size(), 40);
    StartProgram();
    ASSERT_FALSE(HasFatalFailure());
    const QDate today = QDate::currentDate();
    // A time just before midnight yesterday, for the last-seen display.
    const QTime late(23, 58);
    std::vector<test::tWalkContact> contacts{
        {.uid = kColleague,
         .address = "127.0.0.9",
         .name = QStringLiteral("Константинопольский Вячеслав Михайлович"),
         .group = QStringLiteral("Отдел материально-технического снабжения"),
         .phrase = QStringLiteral("Ушёл на совещание к генеральному директору, вернусь после обеда"),
         .nick = QStringLiteral("Вячеслав Михайлович из снабжения, склад"),
         .phone = QStringLiteral("84951234567890123456"),
         .appointment = QStringLiteral("Заместитель начальника отдела материально-технического снабжения"),
         .phrase2 = QStringLiteral("Все заявки на канцелярию принимаю только до пятницы"),
         .compName = QStringLiteral("snab-workstation-27"),
         .netGroup = QStringLiteral("BUHGALTERIYA"),
         .altFolder = QStringLiteral("/home/snab/Документы/Принятые файлы от коллег"),
         .altSound = QStringLiteral("/usr/share/sounds/Приход контакта.wav"),
         .birthday = QDateTime(QDate(1987, 9, 28), QTime(0, 0)),
         .onlineSince = QDateTime(today, QTime(8, 45)),
         .lastSeen = QDateTime(today.addDays(-1), late),
         .idleMinutes = 3 * 1440 + 23 * 60 + 59},
        {.uid = kNamesake,
         .address = "127.0.0.10",
         .name = QStringLiteral("Преображенская Александра Константиновна"),
         .group = QStringLiteral("Бухгалтерия"),
         .phone = QStringLiteral("+7 (495) 123-45-67 доб. 8901"),
         .appointment = QStringLiteral("Ведущий бухгалтер по расчётам с поставщиками и подрядчиками"),
         .compName = QStringLiteral("buh-17"),
         .birthday = QDateTime(QDate(1990, 12, 31), QTime(0, 0)),
         .onlineSince = QDateTime(today, QTime(12, 30)),
         .lastSeen = QDateTime(today.addDays(-30), QTime(17, 59)),
         .idleMinutes = 75},
    };
    // Every contact gets the same long message before it arrives, and its given texts join data so
    // that Latin host names, group names and paths are not flagged.
    for (test::tWalkContact& c : contacts) {
        c.messages << QStringLiteral("Добрый день! Пришлите, пожалуйста, счёт за декабрь и акт сверки.");
        Arrive(c);
        walk.data << c.name << c.nick << c.compName << c.netGroup << c.altFolder << c.altSound
                  << QString::fromLatin1(c.address);
    }
    walk.data << ownNick << QStringLiteral("pc9") << QStringLiteral("OFFICE");
    // Rebuilt so the list shows both arrivals before its first step is looked at.
    program->Contacts().List().RebuildContactList();
    // The empty action looks at the list as it stands.
    Step(QStringLiteral("the contact list"), [] {});
    for (const test::tWalkContact& c : contacts) WalkContact(c);
    // Idle time above is 3 × 1440 + 23 × 60 + 59 = 5759 minutes, that is 3 days 23 hours 59
    // minutes.
    WalkShell(QStringLiteral("Контакт Константинопольский Вячеслав Михайлович вошёл в сеть"), QStringLiteral("Конст"));
    WalkStartup(QStringLiteral("Преображенский Константин Вячеславович"), QStringLiteral("Бухгалтерия"));
    // The name typed at startup joins data for the steps after it.
    walk.data << QStringLiteral("Преображенский Константин Вячеславович");
    WalkRest();
    // Every fault from every step is listed at once rather than stopping at the first.
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.size() << " faults:\n" << walk.faults.join(u'\n').toStdString();
}

}  // namespace
}  // namespace kestrava
