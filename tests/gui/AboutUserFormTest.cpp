// The profile windows over a workstation that knows one contact.
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Crc32.h"
#include "contacts/AboutUserForm.h"
#include "contacts/PopupAboutUserForm.h"
#include "support/Pictures.h"
#include "support/Workstation.h"
#include "ui/ThemeLibrary.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace kestrava {
namespace {

using test::tWorkstation;

// The contact's uid. The fixture's Welcome line names it as the sender, and the tests use it to
// find its row in the contact table.
constexpr int32_t kPeer = 44444444;

// Saves a picture of the window only when KESTRAVA_SCREENSHOTS names a folder, so plain runs write
// nothing. mkpath makes any missing parent folders, and the file is named after the given name
// plus ".png".
void Screenshot(QWidget& window, const char* name)
{
    const QString folder = qEnvironmentVariable("KESTRAVA_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window.grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

// Members are built in declaration order, so the theme library is loaded before the workstation.
// They are destroyed in reverse order, so form_ goes before the station whose session parts it was
// built over.
class AboutUserFormTest : public ::testing::Test {
protected:
    AboutUserFormTest()
        : theme_(tThemeLibrary::Load(ThemeLibraryFile(test::BuiltThemesFolder()))),
          station_({.host = 2, .port = 9754, .uid = 33333333})
    {
        // Makes kPeer known to the session through a Welcome line from 127.0.0.3. The name, group
        // and status text are Base64 over Cp1251, the same encoding the contact fields are
        // compared in later.
        S().Dispatcher().DispatchNetMessage(
            "0:10000001:44444444:Welcome:" + EncodeBase64(ToCp1251(QStringLiteral("Пётр Петров"))) + ":" +
                EncodeBase64(ToCp1251(QStringLiteral("Склад"))) +
                ":pc3:OFFICE:1:0:Online:0:" + EncodeBase64(ToCp1251(QStringLiteral("На обеде"))) + ":",
            "127.0.0.3");
        // Emptying the handshake queue here means the count checked in the second test reflects
        // only what the profile window itself queues.
        S().Outbox().Shared().HandshakeQueue.Clear();
        // Write opens files without making folders, so the photo folder must exist before pictures
        // are put into it.
        QDir().mkpath(S().Folders().PhotoFolder(S().OwnUid()));
        form_ = std::make_unique<TAboutUserForm>(S().Profiles(), S().Contacts(), station_.frontend);
        // Every file prompt is answered with chosen_, whatever it asks. A test sets chosen_ first:
        // for the own profile it is the picture to load, and for a contact it is the path the copy
        // goes to.
        form_->SetChooser([this](TAboutUserForm::tChoice, const QString&, const QString&) { return chosen_; });
    }
    tSession& S() { return *station_.session; }
    QString Temp(const QString& name) const { return station_.dir.filePath(name); }
    void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // In a void helper a failed ASSERT only returns from Write; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::unique_ptr<tThemeLibrary> theme_;
    tWorkstation station_;
    std::unique_ptr<TAboutUserForm> form_;
    QString chosen_;
};

TEST_F(AboutUserFormTest, TheOwnProfileIsEditedCheckedAndSaved)
{
    form_->PrepareOwn({QStringLiteral("Анна Смирнова"), QStringLiteral("Бухгалтерия"), QStringLiteral("anna"), false},
                      2026);
    form_->show();
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("  Анна Смирнова"));
    EXPECT_TRUE(form_->EditYear->text().isEmpty());

    chosen_ = Temp("me.png");
    // The 128 x 96 picture comes back at half size, 64 x 48, so its 4:3 shape is kept.
    Write(chosen_, test::PngOf(QSize(128, 96), Qt::darkCyan));
    form_->ButtonChooseSmallClick();
    ASSERT_NE(form_->ImageSmall->pixmap().isNull(), true);
    EXPECT_EQ(form_->ImageSmall->pixmap().size(), QSize(64, 48));  // scaled into the box
    chosen_ = Temp("photo.png");
    Write(chosen_, test::PngOf(QSize(150, 200), Qt::darkYellow));
    form_->ButtonChooseBigClick();
    EXPECT_EQ(form_->ImageBig->pixmap().size(), QSize(150, 200));  // never enlarged

    // A file that is no picture: a message, and the picture stays.
    chosen_ = Temp("bad.png");
    Write(chosen_, "no picture");
    form_->ButtonChooseSmallClick();
    ASSERT_FALSE(station_.frontend.dialogs.empty());
    EXPECT_EQ(station_.frontend.dialogs.back().text, QStringLiteral("Неверный формат картинки!"));
    EXPECT_FALSE(form_->ImageSmall->pixmap().isNull());

    form_->EditAppointment->setText(QStringLiteral(" Главный бухгалтер "));
    form_->EditPhone->setText(QStringLiteral("21-12"));
    form_->MemoAbout->setPlainText(QStringLiteral("Люблю отчёты"));
    Screenshot(*form_, "about_own");

    // 31 April does not exist: the window stays open, nothing is saved.
    form_->ComboDay->setCurrentIndex(31);
    form_->ComboMonth->setCurrentIndex(4);
    form_->EditYear->setText(QStringLiteral("1990"));
    const size_t dialogs = station_.frontend.dialogs.size();
    form_->ButtonSaveClick();
    ASSERT_EQ(station_.frontend.dialogs.size(), dialogs + 1);
    EXPECT_EQ(station_.frontend.dialogs.back().text, QStringLiteral("Несуществующая дата. Исправьте "));
    EXPECT_TRUE(form_->isVisible());
    // An empty stored appointment shows that the refused save wrote nothing.
    EXPECT_TRUE(S().Profiles().OwnAbout().appointment.isEmpty());

    // 29 February without a year is kept with the year 2400.
    form_->ComboDay->setCurrentIndex(29);
    form_->ComboMonth->setCurrentIndex(2);
    form_->EditYear->clear();
    // The big picture is cleared before saving, and the save is expected to delete its file.
    form_->ButtonClearBigClick();
    form_->ButtonSaveClick();
    EXPECT_FALSE(form_->isVisible());
    const tOwnAbout saved = S().Profiles().OwnAbout();
    EXPECT_EQ(saved.appointment, QStringLiteral("Главный бухгалтер"));
    EXPECT_EQ(saved.phone, QStringLiteral("21-12"));
    EXPECT_EQ(saved.aboutSelf, QStringLiteral("Люблю отчёты"));
    EXPECT_EQ(BirthdayText(saved.birthday), QStringLiteral("29.02"));
    // The stored path is the chosen file itself, while a copy is expected at OwnSmallPicture.
    EXPECT_EQ(saved.miniPhotoFile, Temp("me.png"));
    EXPECT_TRUE(QFile::exists(S().Profiles().OwnSmallPicture()));
    EXPECT_FALSE(QFile::exists(S().Profiles().OwnBigPhoto()));  // cleared, deleted at saving
    // Saving the own profile also copies the phone into the settings.
    EXPECT_EQ(S().Settings().UserPhone, QStringLiteral("21-12"));

    // Opened again, it shows what was saved.
    form_->PrepareOwn({QStringLiteral("Анна Смирнова"), QStringLiteral("Бухгалтерия"), QStringLiteral("anna"), false},
                      2026);
    EXPECT_EQ(form_->ComboDay->currentText(), QStringLiteral("29"));
    EXPECT_EQ(form_->ComboMonth->currentText(), QStringLiteral("02"));
    EXPECT_TRUE(form_->EditYear->text().isEmpty());
    EXPECT_TRUE(form_->ImageBig->pixmap().isNull());
}

TEST_F(AboutUserFormTest, AContactsProfileShowsWhatArrivesAndSavesOnlyTheNick)
{
    // Find returns the contact's index into ContactTable. The fields set here are what
    // PrepareContact reads.
    tContact& peer = S().Contacts().ContactTable[size_t(station_.Find(kPeer))];
    peer.Phone = "33-44";
    peer.Appointment = ToCp1251(QStringLiteral("Кладовщик"));
    // A nonzero big-photo CRC while no .jpeg file exists yet. The window starts with an empty big
    // picture, and exactly one handshake request is expected.
    peer.BigPhotoCRC = 5u;
    const QString photo = S().Folders().PhotoFolder(S().OwnUid()) + "/44444444.jpeg";
    const QString small = S().Folders().PhotoFolder(S().OwnUid()) + "/44444444.jpg.png";
    // Only the small picture exists on disk when the window opens.
    Write(small, test::PngOf(QSize(40, 40), Qt::magenta));

    form_->PrepareContact(kPeer);
    form_->show();
    EXPECT_EQ(form_->Tag(), station_.Find(kPeer));
    EXPECT_TRUE(form_->EditPhone->isReadOnly());
    EXPECT_FALSE(form_->EditNick->isReadOnly());
    EXPECT_FALSE(form_->ImageSmall->pixmap().isNull());
    EXPECT_TRUE(form_->ImageBig->pixmap().isNull());
    EXPECT_EQ(S().Outbox().Shared().HandshakeQueue.Count(), 1);  // NeedBigPhotoAndAbout

    // The answers arrive while the window is shown.
    S().Dispatcher().DispatchNetMessage(
        "0:10000002:44444444:About:" + EncodeBase64(ToCp1251(QStringLiteral("Работаю на складе"))), "127.0.0.3");
    EXPECT_EQ(form_->MemoAbout->toPlainText(), QStringLiteral("Работаю на складе"));
    Write(Temp("big.tmp"), test::PngOf(QSize(600, 600), Qt::darkGreen));
    // The test waits for the picture checks and then runs the event loop, and only after both does
    // it look for the .jpeg file and the shown picture.
    S().Profiles().StoreBigPhoto(kPeer, Temp("big.tmp"));
    S().Profiles().WaitForChecks();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(photo));
    // The 600 x 600 photo is shown scaled to 200 x 200.
    EXPECT_EQ(form_->ImageBig->pixmap().size(), QSize(200, 200));
    Screenshot(*form_, "about_contact");

    // A copy of the picture where the user wants it.
    chosen_ = Temp("copy.png");
    // With a contact shown, the small-picture button copies that contact's picture to chosen_
    // instead of loading one. Equal CRCs prove the copy is whole.
    form_->ButtonChooseSmallClick();
    EXPECT_EQ(FileCrc32(chosen_), FileCrc32(small));

    form_->EditNick->setText(QStringLiteral("  Петя "));
    form_->ButtonSaveClick();
    // The nick is trimmed and stored as Cp1251. The phone box is read-only, so the phone keeps its
    // value.
    EXPECT_EQ(peer.Nick, ToCp1251(QStringLiteral("Петя")));
    EXPECT_EQ(peer.Phone, "33-44");
    // After saving, no profile counts as shown.
    EXPECT_EQ(S().Profiles().ShownProfile(), 0);
}

TEST_F(AboutUserFormTest, ThePopupShowsTheContactsLines)
{
    tContact& peer = S().Contacts().ContactTable[size_t(station_.Find(kPeer))];
    peer.Phone = "33-44";
    // The packing puts the year from bit 20, the month from bit 16 and the day from bit 11, giving
    // 2400, 3 and 8. It shows as "8 марта" with no year, 2400 being the yearless mark seen in the
    // first test.
    peer.Birthday = UnpackDateTime(int32_t((2400u << 20) | (3u << 16) | (8u << 11)));
    // 1565 minutes = 1440 + 120 + 5, which gives "1 дн 2 ч 5 мин".
    peer.IdleMinutes = 1565;
    TPopupAboutUserForm popup;
    // Apart from the phone, date and idle time set above, the lines come from the fixture's
    // Welcome: the name, "pc3", the status text and the sender address.
    popup.ShowFor(peer, QPoint(100, 100), true);
    const QString text = popup.Text();
    for (const char* line : {"   Пётр Петров", "Рабочий телефон:  33-44", "Дата рождения:  8 марта\n",
                             "Последнее подключение:  н/д", "Время простоя:  1 дн 2 ч 5 мин", "IP-адрес:  127.0.0.3",
                             "Имя компьютера:  pc3", "UID:  44444444", "На обеде"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // At least the usual width; wider where the lines need it at our fonts.
    EXPECT_GE(popup.width(), 241);
    // A non-empty mask means the popup is given a shape rather than a plain rectangle.
    EXPECT_FALSE(popup.mask().isEmpty());
    Screenshot(popup, "popup_about");
}

}  // namespace
}  // namespace kestrava
