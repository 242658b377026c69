/*
 * Builds the catalogue of language-file keys from compact rows and reads those keys from CP1251
 * INI files into a hash keyed "section/key". Each key records whether it is read at login or later
 * by its window, the blanks added around its text, and a fallback for an empty text. ApplyLanguage
 * reads the five login sections, keeping only login keys. ReadLanguageSection reads one section
 * unfiltered, so keys unknown to the catalogue are kept unpadded.
 */
#include "app/Language.h"

#include "base/Cp1251.h"
#include "base/IniFile.h"

namespace kestrava {

namespace {

// Names for the atLogin column, so that each row reads as a login or a window row.
constexpr bool kLogin = true, kWindow = false;

// A row expands into one catalogue entry per key, each with the row's section, reader and padding.
struct tRow {
    const char* section;
    bool atLogin;
    tPadding padding;
    const char* keys;  // separated by blanks
};

// Keys with the same reader and the same blanks share a row; rows keep the
// order of the shipped files.
const tRow kRows[] = {
    {"MainForm", kLogin, tPadding::Front, "Caption"},
    {"MainForm", kLogin, tPadding::None, "GeneralGroup"},
    {"MainForm", kLogin, tPadding::Both,
     "ButtonOnlineContactsHint ButtonShowGroupsHint ButtonSoundHint ButtonFormInFrontHint "
     "ButtonMessage2AllHint ButtonSetupHint ButtonPersonalStatusHint ButtonSearchUsersHint "
     "ButtonInternetHint ButtonInternetAltHint ButtonStatusOnlineHint ButtonLockHint"},
    {"MainForm", kLogin, tPadding::None,
     "StatusOnline StatusAway StatusNA StatusBusy StatusDontDisturb PopupLabel_Show PopupLabel_Hide "
     "PopupLabel_Lock PopupLabel_ChangeUser PopupLabel_Exit ServiceMessage"},
    {"MainForm", kWindow, tPadding::None, "Password"},

    {"MessagesWindow", kLogin, tPadding::Front, "NativeKeyboardLayout"},
    {"MessagesWindow", kLogin, tPadding::None, "NativeKeyboardLayoutName"},
    {"MessagesWindow", kLogin, tPadding::Front, "AlternativeKeyboardLayout"},
    {"MessagesWindow", kLogin, tPadding::None,
     "AlternativeKeyboardLayoutName ButtonAboutContactHint ButtonTempSoundHint ButtonCompactWindowHint "
     "ButtonClearDialogHint ButtonContactShareHint ButtonSelectSmileHint ButtonLink2ResourceHint "
     "ButtonQuotationHint ButtonStoredAnswersHint ButtonHistoryHint ButtonSendFileHint NickNamePanelHint "
     "ActionContactPanelHint ActionContactText NumberCharsPanelHint ButtonCloseWindow ButtonFolderHint "
     "ButtonAdjust2ContactHint ButtonNoticeTypeHint ButtonSpellingHint ButtonSendMessage WindowSelectDir "
     "PopupMenuCopy PopupMenuCopyAll PopupMenuCut PopupMenuPaste PopupMenuAnswers PopupMenuQuote "
     "PopupMenuPrint PopupMenuSpellWord PopupMenuSpellText PostponedMessage"},
    {"MessagesWindow", kWindow, tPadding::None,
     "SpellCaption SpellButtonIgnore SpellButtonIgnoreAll SpellButtonChange SpellButtonChangeAll "
     "SpellButtonAdd SpellButtonCancel SpellLabelChangeTo SpellLabelNotInDict"},

    {"Warning", kLogin, tPadding::None, "ButtonYes ButtonNo"},
    {"Warning", kLogin, tPadding::Front, "MsgCaptionConfirm MsgCaptionInformation MsgCaptionWarning MsgCaptionError"},
    {"Warning", kLogin, tPadding::TwoFront, "WarningCaption"},
    {"Warning", kLogin, tPadding::None, "WrongLink CantAddMessage ExitFromKestrava"},
    {"Warning", kWindow, tPadding::None, "WrongPassword WarningCapsLock CantEnter2Contact"},
    {"Warning", kWindow, tPadding::None, "CantCreateFolder CantWriteFolder"},

    {"ContactsMenu", kLogin, tPadding::None,
     "SendMessage AboutContact DownloadedFiles ContactShare RenameContact DeleteContact OpenAllGroup "
     "CloseAllGroup RenameGroup FindContact"},
    {"ContactsMenu", kWindow, tPadding::None, "ContactsName ContactsNick"},

    {"InternetMenu", kLogin, tPadding::None, "Wikipedia Vocabularies Translator RSS"},
    {"InternetMenu", kWindow, tPadding::None, "Error404"},

    {"Smiles", kWindow, tPadding::Both, "Group1 Group2 Group3 Group4 Group5 Group6"},

    {"Chat", kWindow, tPadding::None,
     "ButtonDecline ButtonEnter ButtonActiveContactsHint ButtonSaveChatHint MyChat ContactChat"},

    {"MultiMessage", kWindow, tPadding::None,
     "ClearAll Edit Type Type1 Type2 Type3 Address Address1 Address2 Address3 Address4 Address5 List "
     "Presets Urgency Urgency1 Urgency2 Urgency3 Urgency4 Urgency5 ChatInvitation Caption"},

    {"History", kWindow, tPadding::None, "ButtonDelete ButtonSaveAs ButtonFindNext"},

    {"Setup", kWindow, tPadding::None,
     "SoundGridCaption1 SoundGridCaption2 SoundIncoming SoundSend SoundContactIn SoundContactOut "
     "SoundChangeStatus SoundBirthday SoundService SoundFileIn SoundFileSend SoundRSS ButtonSave "
     "ButtonCancel"},

    {"xStatus", kWindow, tPadding::None,
     "Caption xStatusLabel Group1 Group2 HeaderLabel NormalTextLabel SelectButton DeleteButton OkButton "
     "CancelButton name"},

    {"ContactShare", kWindow, tPadding::None, "ListType1 ListType2 ListType3 DownloadedFiles Share Try2Enter GetBack"},

    {"File", kWindow, tPadding::None,
     "FileName ButtonGetFile ButtonOpenFolder ReceivingCaption FromContact FileSize ElapsedTime "
     "AmountFiles Status StatusWaiting StatusSending StatusOk StatusError StatusStopped StatusAbort "
     "ButtonSendFile SendingCaption ForContact StatusCalcCRC"},
};

// Fallbacks are fixed here per section and key rather than in the rows. Any other key gets an
// empty fallback, which ReadSectionInto treats as having none.
QString FallbackOf(QByteArrayView section, QByteArrayView key)
{
    if (section == "MainForm" && key == "GeneralGroup") return QStringLiteral("General");
    if (section == "InternetMenu" && key == "Error404") return QStringLiteral("Error 404 (Not Found)");
    // Read before any login, when a start cannot go on: never blank.
    if (section == "Warning" && key == "CantCreateFolder") return QStringLiteral("Невозможно создать папку");
    if (section == "Warning" && key == "CantWriteFolder") return QStringLiteral("Нет права записи в папку");
    return {};
}

// "Warning" and "ButtonYes" give "Warning/ButtonYes", the key used in texts_.
QByteArray TextKey(QByteArrayView section, QByteArrayView key)
{
    return section.toByteArray() + '/' + key.toByteArray();
}

// With Front, "Hello" becomes " Hello"; with Both, " Hello "; with TwoFront, it gets two blanks in
// front.
QString Padded(const QString& text, tPadding padding)
{
    switch (padding) {
        case tPadding::None:
            return text;
        case tPadding::Front:
            return u' ' + text;
        case tPadding::TwoFront:
            return QStringLiteral("  ") + text;
        case tPadding::Both:
            return u' ' + text + u' ';
    }
    // Reached only for a value outside the enumerators, which is returned unchanged.
    return text;
}

// A linear search over the whole catalogue on each call; null for a key the catalogue does not
// list.
const tLanguageKey* FindKey(QByteArrayView section, QByteArrayView key)
{
    for (const tLanguageKey& entry : LanguageCatalogue())
        if (section == entry.section && key == entry.key) return &entry;
    return nullptr;
}

// Reads the section's keys; `wanted` limits them to those it accepts.
template <class tWanted>
void ReadSectionInto(const tIniFile& file, QByteArrayView section, tLanguageTexts& texts, tWanted wanted)
{
    // Each key present in the file is decoded from CP1251 and padded as its entry says. A key
    // unknown to the catalogue is not padded and passes only when wanted accepts null.
    for (const auto& [key, value] : file.ReadSection(section)) {
        const tLanguageKey* entry = FindKey(section, key);
        if (!wanted(entry)) continue;
        texts.Set(section, key, Padded(FromCp1251(value), entry ? entry->padding : tPadding::None));
    }
    // A second pass gives each accepted catalogue key of this section that has a fallback its
    // fallback, when the first pass left its text empty, whether the key was missing or blank.
    for (const tLanguageKey& entry : LanguageCatalogue())
        if (section == entry.section && !entry.fallback.isEmpty() && wanted(&entry) &&
            texts.Text(section, entry.key).isEmpty())
            texts.Set(section, entry.key, entry.fallback);
}

}  // namespace

const QList<tLanguageKey>& LanguageCatalogue()
{
    // Built once on the first call and kept for the process. Entries follow the order of kRows and
    // of the keys within each row.
    static const QList<tLanguageKey> catalogue = [] {
        QList<tLanguageKey> keys;
        for (const tRow& row : kRows)
            for (const QByteArray& key : QByteArray(row.keys).split(' '))
                keys.append({row.section, key, row.atLogin, row.padding, FallbackOf(row.section, key)});
        return keys;
    }();
    return catalogue;
}

QString tLanguageTexts::Text(QByteArrayView section, QByteArrayView key) const
{
    // A key never set answers an empty QString through QHash::value.
    return texts_.value(TextKey(section, key));
}

void tLanguageTexts::Set(QByteArrayView section, QByteArrayView key, const QString& text)
{
    // insert replaces an earlier text of the same key, which lets the fallback pass overwrite an
    // empty value.
    texts_.insert(TextKey(section, key), text);
}

QString tLanguageTexts::StatusName(tStatusesOnline status) const
{
    // Only the five named on-line states have a name; every other value falls to default and
    // answers empty.
    switch (status) {
        case tStatusesOnline::Online:
            return Text("MainForm", "StatusOnline");
        case tStatusesOnline::Away:
            return Text("MainForm", "StatusAway");
        case tStatusesOnline::NotAvailable:
            return Text("MainForm", "StatusNA");
        case tStatusesOnline::Busy:
            return Text("MainForm", "StatusBusy");
        case tStatusesOnline::DontDisturb:
            return Text("MainForm", "StatusDontDisturb");
        default:
            return {};
    }
}

tDialogTexts tLanguageTexts::DialogTexts() const
{
    tDialogTexts dialog;
    // Only a text with a non-blank character replaces the built-in one. A caption left empty in
    // the file is padded to " ", trims to empty, and keeps the default.
    const auto take = [this](QString& target, const char* key) {
        const QString text = Text("Warning", key);
        if (!text.trimmed().isEmpty()) target = text;
    };
    take(dialog.yes, "ButtonYes");
    take(dialog.no, "ButtonNo");
    take(dialog.captionConfirm, "MsgCaptionConfirm");
    take(dialog.captionInformation, "MsgCaptionInformation");
    take(dialog.captionWarning, "MsgCaptionWarning");
    take(dialog.captionError, "MsgCaptionError");
    return dialog;
}

QString LanguageFilePath(const QString& languagesFolder, const QString& languageFile)
{
    // Backslashes become '/' before the name is cut, so "sub\x.lng" gives "x.lng".
    QString name = languageFile;
    name.replace(u'\\', u'/');
    name = name.mid(name.lastIndexOf(u'/') + 1);
    // A bare ".." would name the parent folder. It becomes empty, which leaves the languages
    // folder path plus '/'.
    if (name == QLatin1String("..")) name.clear();
    return languagesFolder + u'/' + name;
}

tLanguageTexts ApplyLanguage(const QString& languagesFolder, const tSettings& settings)
{
    tLanguageTexts texts;
    {
        // The file is opened without write back and with links followed. The inner scope ends its
        // life before spell checking is prepared.
        const tIniFile file(LanguageFilePath(languagesFolder, settings.LanguageFile), tIniFile::tWriteBack::No,
                            tLinks::Follow);
        // A null entry fails here, so keys the catalogue does not list and window-only keys are
        // skipped at login.
        const auto atLogin = [](const tLanguageKey* entry) { return entry && entry->atLogin; };
        for (const char* section : {"MainForm", "MessagesWindow", "Warning", "ContactsMenu", "InternetMenu"})
            ReadSectionInto(file, section, texts, atLogin);
    }
    // Spell checking is prepared only when the setting asks for it, after the texts are read.
    if (settings.UseOrthographic) PrepareSpellChecking(languagesFolder);
    return texts;
}

tLanguageTexts ReadLanguageSection(const QString& languageFilePath, QByteArrayView section)
{
    tLanguageTexts texts;
    const tIniFile file(languageFilePath, tIniFile::tWriteBack::No, tLinks::Follow);
    // Every key of the section is kept, whether or not the catalogue lists it, and window-only
    // keys get their fallbacks too.
    ReadSectionInto(file, section, texts, [](const tLanguageKey*) { return true; });
    return texts;
}

void PrepareSpellChecking(const QString&) {}

}  // namespace kestrava
