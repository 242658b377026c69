/*
 * Tests loading interface texts from Windows-1251 ini language files. ApplyLanguage reads a fixed
 * set of login sections into a tLanguageTexts, padding some texts with blanks and falling back to
 * built-in texts for dialog buttons, captions and the general group. ReadLanguageSection keeps
 * every key of one window's section. LanguageFilePath confines a configured name to the languages
 * folder, and the shipped files are checked for line endings, encoding and complete keys.
 */
#include "FileFixture.h"
#include "app/Language.h"
#include "base/IniFile.h"

#include <QDir>

namespace kestrava {
namespace {

using tLanguageTest = test::tFileFixture;

TEST_F(tLanguageTest, AppliesTheLoginSectionsWithTheirBlanks)
{
    const QByteArray text =
        "; shipped with the program\r\n"
        "[mainform]\r\n"
        "Caption=Kestrava\r\nButtonSetupHint=Setup\r\nButtonInternetAltHint=No Internet\r\n"
        "StatusNA=Away long\r\nGeneralGroup=\r\nPassword=Password\r\n"
        "[MessagesWindow]\r\nNativeKeyboardLayout=RU\r\nNativeKeyboardLayoutName=00000419\r\n"
        "ButtonSendMessage=Send\r\nSpellCaption=Spelling\r\n"
        "[Warning]\r\nButtonYes=Yes\r\nButtonNo=\r\nMsgCaptionError=Error\r\nWarningCaption=Careful\r\n"
        "[InternetMenu]\r\nRSS=News\r\n";
    // Put writes into the fixture's folder, and ApplyLanguage gets that folder and finds the file
    // by the LanguageFile name in settings.
    const QString path = Put("English.ini", text);
    tSettings settings;
    settings.LanguageFile = QStringLiteral("English.ini");
    const tLanguageTexts texts = ApplyLanguage(QFileInfo(path).path(), settings);

    // Some login texts come back with blanks added, as each check shows: one leading blank on the
    // tray caption, one on each side of the two button hints.
    EXPECT_EQ(texts.TrayCaptionPrefix(), " Kestrava");
    EXPECT_EQ(texts.Text("MainForm", "ButtonSetupHint"), " Setup ");
    EXPECT_EQ(texts.Text("MainForm", "ButtonInternetAltHint"), " No Internet ");
    EXPECT_EQ(texts.StatusName(tStatusesOnline::NotAvailable), "Away long");
    // A state with no key in the file gets an empty name, not a built-in one.
    EXPECT_EQ(texts.StatusName(tStatusesOnline::Online), "");
    EXPECT_EQ(texts.StatusName(tStatusesOnline::Offline), "");
    // GeneralGroup is empty in the file, so the built-in General is used.
    EXPECT_EQ(texts.GeneralGroup(), "General");
    EXPECT_EQ(texts.Text("MessagesWindow", "NativeKeyboardLayout"), " RU");
    EXPECT_EQ(texts.Text("MessagesWindow", "NativeKeyboardLayoutName"), "00000419");
    EXPECT_EQ(texts.Text("MessagesWindow", "ButtonSendMessage"), "Send");
    EXPECT_EQ(texts.Text("Warning", "WarningCaption"), "  Careful");
    EXPECT_EQ(texts.Text("InternetMenu", "RSS"), "News");
    // Texts of windows that read their section when shown are not kept.
    EXPECT_EQ(texts.Text("MainForm", "Password"), "");
    EXPECT_EQ(texts.Text("MessagesWindow", "SpellCaption"), "");

    const tDialogTexts dialog = texts.DialogTexts();
    EXPECT_EQ(dialog.yes, "Yes");
    EXPECT_EQ(dialog.no, "Нет");  // empty in the file: the built-in text stays
    // captionWarning is not taken from WarningCaption, which the file does have, so it keeps its
    // built-in text with a leading blank, like captionError.
    EXPECT_EQ(dialog.captionError, " Error");
    EXPECT_EQ(dialog.captionWarning, " Предупреждение");

    // Take returns the file's bytes, which must match what was written, so applying a language
    // never writes the file back.
    EXPECT_EQ(Take(path), text);  // language files are not rewritten
}

TEST_F(tLanguageTest, MissingFileGivesEmptyTextsAndTheDefaults)
{
    tSettings settings;
    settings.LanguageFile = QStringLiteral("Klingon.ini");
    const tLanguageTexts texts = ApplyLanguage(Path("Languages"), settings);
    EXPECT_EQ(texts.StatusName(tStatusesOnline::Online), "");
    EXPECT_EQ(texts.Text("MainForm", "ButtonSetupHint"), "");
    EXPECT_EQ(texts.TrayCaptionPrefix(), "");
    EXPECT_EQ(texts.GeneralGroup(), "General");
    EXPECT_EQ(texts.DialogTexts().yes, "Да");
    // Unlike the settings file, a missing language file is not created.
    EXPECT_FALSE(QFileInfo::exists(Path("Languages/Klingon.ini")));

    // ReadLanguageSection on a missing file still gives the built-in text of a key it knows.
    EXPECT_EQ(ReadLanguageSection(Path("none.ini"), "InternetMenu").Text("InternetMenu", "Error404"),
              "Error 404 (Not Found)");
}

TEST_F(tLanguageTest, WindowSectionsKeepEveryKey)
{
    const QString path = Put("l.ini",
                             "[smiles]\r\nGroup1=Emotions\r\n"
                             "[xStatus]\r\nCaption=Status\r\nHint7=Coffee\r\n"
                             "[InternetMenu]\r\nError404=Not here\r\n");
    // The file names the section smiles in lower case, and it is still found as Smiles.
    EXPECT_EQ(ReadLanguageSection(path, "Smiles").Text("Smiles", "Group1"), " Emotions ");
    const tLanguageTexts xStatus = ReadLanguageSection(path, "xStatus");
    EXPECT_EQ(xStatus.Text("xStatus", "Caption"), "Status");
    EXPECT_EQ(xStatus.Text("xStatus", "Hint7"), "Coffee");
    EXPECT_EQ(ReadLanguageSection(path, "InternetMenu").Text("InternetMenu", "Error404"), "Not here");
}

TEST(LanguageFilePath, StaysInsideTheLanguagesFolder)
{
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"Russian.ini", "/p/Languages/Russian.ini"},
        {"..\\..\\etc\\passwd", "/p/Languages/passwd"},
        {"../secret.ini", "/p/Languages/secret.ini"},
        {"..", "/p/Languages/"},
    };
    // LanguageFilePath keeps only the last name part, split on backslashes or slashes, so any
    // leading .. parts fall away; a lone .. leaves an empty name and gives the folder with a
    // trailing slash.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFilePath("/p/Languages", QString::fromLatin1(c.name)), c.path) << c.name;
}

TEST(ShippedLanguageFiles, HaveEveryKeyInWindows1251WithCrLf)
{
    const QDir folder(QStringLiteral(KESTRAVA_SOURCE_DIR "/resources/Languages"));
    for (const char* name : {"Russian.ini", "English.ini"}) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // Counting CR LF pairs against every '\n' and every '\r' proves each line break is a full
        // CR LF pair.
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\r'));
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // UTF-8 would show up as its lead bytes 0xD0/0xD1 followed by
        // continuation bytes; Windows-1251 Cyrillic text never pairs them so.
        EXPECT_FALSE(bytes.contains("\xD0\xBE") || bytes.contains("\xD1\x82"));

        // tWriteBack::No opens the shipped file without rewriting it, and each key of
        // LanguageCatalogue must have a non-empty value in both languages.
        const tIniFile file(path, tIniFile::tWriteBack::No);
        for (const tLanguageKey& entry : LanguageCatalogue())
            EXPECT_FALSE(file.ReadString(entry.section, entry.key).isEmpty())
                << (entry.section + "/" + entry.key).constData();
    }

    tSettings settings;
    // Default settings name Russian.ini as the language file, so this reads the shipped Russian
    // texts.
    const tLanguageTexts russian = ApplyLanguage(folder.path(), settings);
    EXPECT_EQ(russian.StatusName(tStatusesOnline::Online), QStringLiteral("В сети"));
    EXPECT_EQ(russian.GeneralGroup(), QStringLiteral("Общая"));
}

}  // namespace
}  // namespace kestrava
