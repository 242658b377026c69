/*
 * Dialog that shows a user profile in one of two modes, chosen by the Prepare call made before it
 * is shown. PrepareOwn sets tag_ to -1 and loads the own profile for editing. PrepareContact sets
 * tag_ to the contact's table index and uid_ to its uid, shows the profile read-only except the
 * nickname, and asks the profiles for its About text and photo. Signals from tProfiles fill in
 * those answers only while the window is visible, in contact mode, for uid_. Save writes either
 * the contact's nickname or the own profile, and done closes the contact's profile on any exit.
 */
#include "contacts/AboutUserForm.h"

#include "app/Frontend.h"
#include "base/Cp1251.h"
#include "base/DateTime.h"
#include "contacts/ContactListEdits.h"
#include "contacts/Contacts.h"
#include "profiles/PictureCheck.h"
#include "profiles/Profiles.h"
#include "ui/ThemePictures.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrava {

namespace {

const QString kPictureFilter = QStringLiteral("PNG, GIF, JPG, BMP (*.png *.gif *.jpg *.jpeg *.bmp)");
const QSize kSmallBox(64, 64), kBigBox(200, 300);

QToolButton* PictureButton(const char* picture, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(ThemePixmap(QString::fromLatin1(picture))));
    button->setText(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QLabel* PictureBox(QSize size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

void ShowPicture(QLabel& label, const QString& path, const tPictureLimits& limits, QSize box)
{
    // An empty path, or a picture that does not load, leaves the box blank.
    const QImage image = path.isEmpty() ? QImage() : LoadPictureScaled(path, limits, box);
    if (image.isNull())
        label.clear();
    else
        label.setPixmap(QPixmap::fromImage(image));
}

bool CopyFile(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, so an existing target is removed first; if it cannot be
    // removed, the copy fails.
    if (QFileInfo(to).exists() && !QFile::remove(to)) return false;
    return QFile::copy(from, to);
}

}  // namespace

TAboutUserForm::TAboutUserForm(tProfiles& profiles, tContacts& contacts, tFrontend& frontend, QWidget* parent)
    : QDialog(parent), profiles_(profiles), contacts_(contacts), frontend_(frontend)
{
    EditGroup = new QLineEdit(this);
    EditNick = new QLineEdit(this);
    ImageMale = new QLabel(this);
    ImageFemale = new QLabel(this);
    TurnMale = new QLabel(this);
    TurnFemale = new QLabel(this);
    ImageMale->setPixmap(ThemePixmap(u"zImageMale"));
    ImageFemale->setPixmap(ThemePixmap(u"zImageFemale"));
    EditAppointment = new QLineEdit(this);
    EditPhone = new QLineEdit(this);
    ComboDay = new QComboBox(this);
    ComboMonth = new QComboBox(this);
    // An empty first item makes each combo's index equal the day or month number, with 0 for none.
    ComboDay->addItem(QString());
    ComboMonth->addItem(QString());
    for (int day = 1; day <= 31; ++day) ComboDay->addItem(QStringLiteral("%1").arg(day, 2, 10, QChar(u'0')));
    for (int month = 1; month <= 12; ++month) ComboMonth->addItem(QStringLiteral("%1").arg(month, 2, 10, QChar(u'0')));
    EditYear = new QLineEdit(this);
    // Four digits at most; the value itself is checked on Save, not here.
    EditYear->setMaxLength(4);
    EditYear->setFixedWidth(60);
    ButtonResetDate = new QPushButton(QStringLiteral("Сбросить дату"), this);
    MemoAbout = new QPlainTextEdit(this);
    ImageSmall = PictureBox(kSmallBox, this);
    ImageBig = PictureBox(kBigBox, this);
    ButtonChooseSmall = PictureButton("zButtonOpenFolder", QStringLiteral("Выбрать картинку"), this);
    ButtonClearSmall = PictureButton("zButtonSetupDelete", QStringLiteral("Очистить картинку"), this);
    ButtonChooseBig = PictureButton("zButtonOpenFolder", QStringLiteral("Выбрать картинку"), this);
    ButtonClearBig = PictureButton("zButtonSetupDelete", QStringLiteral("Очистить картинку"), this);
    ButtonSave = new QPushButton(QStringLiteral("Сохранить"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    // Enter saves.
    ButtonSave->setDefault(true);

    auto* sex = new QHBoxLayout;
    for (QLabel* label : {TurnMale, ImageMale, TurnFemale, ImageFemale}) sex->addWidget(label);
    sex->addStretch();
    // Each box says what it holds, in small print above it.
    auto* birthday = new QGridLayout;
    birthday->setVerticalSpacing(0);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const char* const captions[] = {"день", "месяц", "год"};
    const QWidget* const boxes[] = {ComboDay, ComboMonth, EditYear};
    for (int column = 0; column < 3; ++column) {
        auto* caption = new QLabel(QString::fromUtf8(captions[column]), this);
        caption->setFont(small);
        birthday->addWidget(caption, 0, column);
        birthday->addWidget(const_cast<QWidget*>(boxes[column]), 1, column);
    }
    birthday->addWidget(ButtonResetDate, 1, 3);
    birthday->setColumnStretch(4, 1);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Группа:"), EditGroup);
    fields->addRow(QStringLiteral("Ник:"), EditNick);
    fields->addRow(QStringLiteral("Пол:"), sex);
    fields->addRow(QStringLiteral("Должность:"), EditAppointment);
    fields->addRow(QStringLiteral("Телефон:"), EditPhone);
    fields->addRow(QStringLiteral("Дата рождения:"), birthday);
    fields->addRow(QStringLiteral("О себе:"), MemoAbout);

    auto* smallButtons = new QHBoxLayout;
    smallButtons->addWidget(ButtonChooseSmall);
    smallButtons->addWidget(ButtonClearSmall);
    auto* bigButtons = new QHBoxLayout;
    bigButtons->addWidget(ButtonChooseBig);
    bigButtons->addWidget(ButtonClearBig);
    auto* pictures = new QVBoxLayout;
    pictures->addWidget(new QLabel(QStringLiteral("Картинка:"), this));
    pictures->addWidget(ImageSmall, 0, Qt::AlignHCenter);
    pictures->addLayout(smallButtons);
    pictures->addWidget(new QLabel(QStringLiteral("Фотография:"), this));
    pictures->addWidget(ImageBig, 0, Qt::AlignHCenter);
    pictures->addLayout(bigButtons);
    pictures->addStretch();

    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addLayout(pictures);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonSave);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    connect(ButtonSave, &QPushButton::clicked, this, &TAboutUserForm::ButtonSaveClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonResetDate, &QPushButton::clicked, this, &TAboutUserForm::ButtonResetDateClick);
    connect(ButtonChooseSmall, &QToolButton::clicked, this, &TAboutUserForm::ButtonChooseSmallClick);
    connect(ButtonChooseBig, &QToolButton::clicked, this, &TAboutUserForm::ButtonChooseBigClick);
    connect(ButtonClearSmall, &QToolButton::clicked, this, &TAboutUserForm::ButtonClearSmallClick);
    connect(ButtonClearBig, &QToolButton::clicked, this, &TAboutUserForm::ButtonClearBigClick);
    // Spaces typed around the year are dropped as they are typed.
    connect(EditYear, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.trimmed()) EditYear->setText(text.trimmed());
    });
    // The contact's profile as it answers the opening of this window.
    connect(&profiles_, &tProfiles::aboutReceived, this, [this](int32_t uid) {
        // Answers are ignored when the window is hidden, when they are for another contact, or in
        // own mode.
        if (!isVisible() || uid != uid_ || tag_ < 0) return;
        // The row is looked up again by uid rather than taken from tag_.
        const int index = contacts_.FindContactByUid(uid);
        if (index < 0) return;
        ShowContactProfile(contacts_.ContactTable[size_t(index)]);
        // The new texts may be wider, so the boxes are refitted.
        FitTexts();
    });
    connect(&profiles_, &tProfiles::aboutText, this, [this](int32_t uid, const QString& text) {
        if (isVisible() && uid == uid_ && tag_ >= 0) MemoAbout->setPlainText(text);
    });
    connect(&profiles_, &tProfiles::pictureStored, this, [this](int32_t uid, bool big, quint32, const QString& path) {
        if (!isVisible() || uid != uid_ || tag_ < 0) return;
        if (big)
            ShowBig(path);
        else
            ShowSmall(path);
    });
}

QString TAboutUserForm::Choose(tChoice choice, const QString& start, const QString& filter)
{
    // A chooser_ set on the form answers in place of the file dialogs.
    if (chooser_) return chooser_(choice, start, filter);
    if (choice == tChoice::OpenPicture) return QFileDialog::getOpenFileName(this, QString(), start, filter);
    return QFileDialog::getSaveFileName(this, QString(), start, filter);
}

void TAboutUserForm::ShowSex(bool male)
{
    // Exactly one of the two turn pictures shows as on.
    TurnMale->setPixmap(ThemePixmap(male ? u"zTurnOn" : u"zTurnOff"));
    TurnFemale->setPixmap(ThemePixmap(male ? u"zTurnOff" : u"zTurnOn"));
}

void TAboutUserForm::ShowSmall(const QString& path)
{
    // Kept so that a contact's small picture can be copied out from the path shown; an empty path
    // clears it.
    smallShown_ = path;
    ShowPicture(*ImageSmall, path, SmallPictureLimits(), kSmallBox);
}

void TAboutUserForm::ShowBig(const QString& path)
{
    ShowPicture(*ImageBig, path, BigPhotoLimits(), kBigBox);
}

void TAboutUserForm::SetEditable(bool own)
{
    for (QLineEdit* edit : {EditAppointment, EditPhone, EditYear}) edit->setReadOnly(!own);
    MemoAbout->setReadOnly(!own);
    for (QWidget* control : std::initializer_list<QWidget*>{ComboDay, ComboMonth, ButtonResetDate, ButtonClearSmall,
                                                            ButtonClearBig, EditGroup})
        control->setEnabled(own);
    // The group is never edited here. It stays enabled for the own profile and is disabled for a
    // contact.
    EditGroup->setReadOnly(true);
    EditNick->setReadOnly(own);  // the own nickname is the settings' business
    // A box that cannot be edited looks it: the window's colour, not a page's.
    for (QLineEdit* edit : {EditGroup, EditNick, EditAppointment, EditPhone, EditYear}) {
        // The palette is taken afresh from the dialog each time, so switching from contact to own
        // mode restores the normal base colour.
        QPalette palette = this->palette();
        if (edit->isReadOnly()) palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
    }
    const QString chooseText = own ? QStringLiteral("Выбрать картинку") : QStringLiteral("Сохранить копию");
    ButtonChooseSmall->setText(chooseText);
    ButtonChooseBig->setText(chooseText);
    // For a contact, the choose buttons save a copy of the shown picture instead; see the
    // Choose…Click handlers.
    if (!own) {
        ButtonChooseSmall->setIcon(QIcon(ThemePixmap(u"zButtonSavePhoto")));
        ButtonChooseBig->setIcon(QIcon(ThemePixmap(u"zButtonSavePhoto")));
    } else {
        ButtonChooseSmall->setIcon(QIcon(ThemePixmap(u"zButtonOpenFolder")));
        ButtonChooseBig->setIcon(QIcon(ThemePixmap(u"zButtonOpenFolder")));
    }
}

void TAboutUserForm::PrepareOwn(const tOwnUser& user, int thisYear)
{
    // tag_ -1 puts every handler in own mode, so profile answers are ignored.
    tag_ = -1;
    uid_ = 0;
    // Passed to PackBirthday on Save.
    thisYear_ = thisYear;
    // Clear flags left from an earlier showing must not carry over into this one.
    dropSmall_ = dropBig_ = false;
    profiles_.CloseProfile();
    setWindowTitle(QStringLiteral("  ") + user.name);
    SetEditable(true);
    const tOwnAbout about = profiles_.OwnAbout();
    EditGroup->setText(user.group);
    EditNick->setText(user.nick);
    ShowSex(user.isMale);
    EditAppointment->setText(about.appointment);
    EditPhone->setText(about.phone);
    // Day and month come back as combo indexes, 0 for none; a year of 0 or kNoBirthYear shows as
    // empty.
    const tBirthday born = UnpackBirthday(about.birthday);
    ComboDay->setCurrentIndex(born.day);
    ComboMonth->setCurrentIndex(born.month);
    EditYear->setText(born.year == 0 || born.year == kNoBirthYear ? QString() : QString::number(born.year));
    MemoAbout->setPlainText(about.aboutSelf);
    ShowSmall(profiles_.OwnSmallPicture());
    ShowBig(profiles_.OwnBigPhoto());
    FitTexts();
}

void TAboutUserForm::PrepareContact(int32_t uid)
{
    const int index = contacts_.FindContactByUid(uid);
    // An unknown uid leaves the form as it was.
    if (index < 0) return;
    tag_ = index;
    uid_ = uid;
    const tContact& c = contacts_.ContactTable[size_t(index)];
    setWindowTitle(QStringLiteral("  ") + FromCp1251(c.Name));
    SetEditable(false);
    EditGroup->setText(FromCp1251(contacts_.GroupTable[size_t(contacts_.GroupOf(index))].GroupName));
    EditNick->setText(FromCp1251(c.Nick));
    ShowSex(c.IsMale);
    ShowContactProfile(c);
    // Stays empty until aboutText brings the contact's text.
    MemoAbout->clear();
    ShowSmall(profiles_.ContactSmallPicture(uid));
    // Asks for the big photo and the About text; the photo shows now when
    // the cached one is current.
    profiles_.OpenContactProfile(uid);
    ShowBig(profiles_.ContactBigPhoto(uid));
    FitTexts();
}

// The contact's texts cannot be edited here, so they cannot be scrolled
// either: the boxes widen to them, within the screen.
void TAboutUserForm::FitTexts()
{
    // Minimums are cleared first, so the least size hint reflects the layout and not the previous
    // contact's texts.
    for (QLineEdit* edit : {EditGroup, EditNick, EditAppointment, EditPhone}) edit->setMinimumWidth(0);
    // The boxes' width at the window's least size, and how much more the screen allows.
    resize(minimumSizeHint());
    // Activating the layout applies the resize to the boxes now, so the widths read below are
    // current.
    layout()->activate();
    const QScreen* screen = this->screen();
    // Room left on the screen beyond the window, less 16 px; 4096 when there is no screen.
    const int spare = screen ? screen->availableGeometry().width() - width() - 16 : 1 << 12;
    // Each box may grow to the appointment box's current width plus that spare room.
    const int most = EditAppointment->width() + std::max(0, spare);
    for (QLineEdit* edit : {EditGroup, EditNick, EditAppointment, EditPhone}) {
        const QMargins margins = edit->textMargins();
        const int frame = edit->width() - edit->contentsRect().width();
        // The need is the text's advance plus the text margins, 4 px and the frame. A 300-px text
        // in a box with a 6-px frame and no margins needs 310; with most at 250, the box gets 250.
        const int need =
            edit->fontMetrics().horizontalAdvance(edit->text()) + margins.left() + margins.right() + 4 + frame;
        edit->setMinimumWidth(std::min(need, most));
        // A cut text then shows from its start.
        edit->setCursorPosition(0);
    }
    // The window grows to fit the new minimums.
    adjustSize();
}

void TAboutUserForm::ShowContactProfile(const tContact& c)
{
    EditAppointment->setText(FromCp1251(c.Appointment));
    EditPhone->setText(FromCp1251(c.Phone));
    // kNoDate gives an invalid date, which blanks the day, month and year.
    const QDate born = c.Birthday == kNoDate ? QDate() : FromDateTime(c.Birthday).date();
    ComboDay->setCurrentIndex(born.isValid() ? born.day() : 0);
    ComboMonth->setCurrentIndex(born.isValid() ? born.month() : 0);
    // A date whose year is kNoBirthYear shows the day and month only.
    EditYear->setText(born.isValid() && born.year() != kNoBirthYear ? QString::number(born.year()) : QString());
}

void TAboutUserForm::ButtonResetDateClick()
{
    ComboDay->setCurrentIndex(0);
    ComboMonth->setCurrentIndex(0);
    EditYear->clear();
}

void TAboutUserForm::ButtonChooseSmallClick()
{
    if (tag_ >= 0) {
        // A copy of the contact's picture, in its own format.
        if (smallShown_.isEmpty()) return;
        const QString extension = QFileInfo(smallShown_).suffix().toLower();
        // The filter follows the shown file: "png" gives "PNG (*.png)".
        const QString target =
            Choose(tChoice::SaveSmall, QString(), extension.toUpper() + QStringLiteral(" (*.") + extension + u')');
        // A cancelled file dialog returns an empty path, and nothing is copied.
        if (!target.isEmpty() && !CopyFile(smallShown_, target))
            frontend_.MessageDialog(QStringLiteral("Не удалось сохранить файл ") + target, tDialogKind::Error, mbOK);
        return;
    }
    // Starts at the previous own picture file.
    const QString source = Choose(tChoice::OpenPicture, profiles_.OwnAbout().miniPhotoFile, kPictureFilter);
    if (source.isEmpty()) return;
    // Takes effect at once, not on Save. An empty result means success; anything else is the
    // message to show.
    const QString failure = profiles_.SetOwnSmallPicture(source);
    if (!failure.isEmpty()) {
        frontend_.MessageDialog(failure, tDialogKind::Error, mbOK);
        return;
    }
    // A new choice overrides an earlier Clear, so Save does not drop the new picture.
    dropSmall_ = false;
    ShowSmall(profiles_.OwnSmallPicture());
}

void TAboutUserForm::ButtonChooseBigClick()
{
    if (tag_ >= 0) {
        // The path is asked for again, since ShowBig keeps none.
        const QString photo = profiles_.ContactBigPhoto(uid_);
        if (photo.isEmpty()) return;
        const QString target = Choose(tChoice::SaveBig, QString(), QStringLiteral("JPG (*.jpg)"));
        if (!target.isEmpty() && !CopyFile(photo, target))
            frontend_.MessageDialog(QStringLiteral("Не удалось сохранить файл ") + target, tDialogKind::Error, mbOK);
        return;
    }
    const QString source = Choose(tChoice::OpenPicture, profiles_.OwnAbout().bigPhotoFile, kPictureFilter);
    if (source.isEmpty()) return;
    const QString failure = profiles_.SetOwnBigPhoto(source);
    if (!failure.isEmpty()) {
        frontend_.MessageDialog(failure, tDialogKind::Error, mbOK);
        return;
    }
    dropBig_ = false;
    ShowBig(profiles_.OwnBigPhoto());
}

void TAboutUserForm::ButtonClearSmallClick()
{
    // Only marks the picture: it is dropped on Save, and Cancel keeps it.
    dropSmall_ = true;
    // Also empties smallShown_.
    ShowSmall({});
}

void TAboutUserForm::ButtonClearBigClick()
{
    // As with the small picture, the photo is dropped only on Save.
    dropBig_ = true;
    ShowBig({});
}

void TAboutUserForm::ButtonSaveClick()
{
    if (tag_ >= 0) {
        // In contact mode only the nickname is saved, and the row is found again by uid.
        const int index = contacts_.FindContactByUid(uid_);
        if (index >= 0) {
            const QByteArray nick = NickFromText(EditNick->text());
            tContact& c = contacts_.ContactTable[size_t(index)];
            // An unchanged nickname saves nothing and leaves the list alone.
            if (nick != c.Nick) {
                c.Nick = nick;
                // A change schedules the contact file write and a rebuild of the list.
                contacts_.File().SaveSoon();
                contacts_.List().RequestRebuild();
            }
        }
        // Accepts even when the contact is no longer in the table.
        accept();
        return;
    }
    tOwnAbout about = profiles_.OwnAbout();
    // With neither day nor month chosen, no birthday is saved, whatever the year box holds.
    about.birthday = 0;
    if (ComboDay->currentIndex() > 0 || ComboMonth->currentIndex() > 0) {
        bool ok = true;
        // An empty year is saved as kNoBirthYear; a non-numeric one leaves ok false, and the date
        // is refused.
        const int year = EditYear->text().trimmed().isEmpty() ? kNoBirthYear : EditYear->text().trimmed().toInt(&ok);
        const std::optional<int32_t> packed =
            ok ? PackBirthday(ComboDay->currentIndex(), ComboMonth->currentIndex(), year, thisYear_) : std::nullopt;
        if (!packed) {
            // The dialog stays open so the date can be corrected.
            frontend_.MessageDialog(QStringLiteral("Несуществующая дата. Исправьте "), tDialogKind::Warning, mbOK);
            return;
        }
        about.birthday = *packed;
    }
    about.appointment = EditAppointment->text();
    about.phone = EditPhone->text();
    about.aboutSelf = MemoAbout->toPlainText();
    profiles_.SaveOwnAbout(about);  // a failed write is not the user's to act on
    // Cleared pictures are dropped only after the profile has been written.
    if (dropSmall_) profiles_.ClearOwnSmallPicture();
    if (dropBig_) profiles_.ClearOwnBigPhoto();
    accept();
}

// Every exit passes through here, whether by Save, Cancel or closing the window.
void TAboutUserForm::done(int result)
{
    // The About text of a contact is shown only while its window is.
    if (tag_ >= 0) profiles_.CloseProfile();
    QDialog::done(result);
}

}  // namespace kestrava
