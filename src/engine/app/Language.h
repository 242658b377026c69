#pragma once
#include "app/Frontend.h"
#include "app/Settings.h"
#include "app/Statuses.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

namespace kestrava {

// Blanks a text gets when it is applied, so that it sits well in a caption,
// a hint or a box.
enum class tPadding : uint8_t { None, Front, TwoFront, Both };

// One key of a language file.
struct tLanguageKey {
    QByteArray section, key;
    bool atLogin;  // read by ApplyLanguage; else by its window when shown
    tPadding padding;
    QString fallback;  // the text of a missing or empty key
};

// Every section and key a language file holds, in the order of the files.
const QList<tLanguageKey>& LanguageCatalogue();

// Texts of a language file, already padded and with their defaults. A key
// that is missing gives an empty text.
class tLanguageTexts {
public:
    QString Text(QByteArrayView section, QByteArrayView key) const;
    void Set(QByteArrayView section, QByteArrayView key, const QString& text);

    // MainForm/Caption with one blank in front.
    QString TrayCaptionPrefix() const { return Text("MainForm", "Caption"); }
    QString GeneralGroup() const { return Text("MainForm", "GeneralGroup"); }
    // The name of an on-line state; empty for the others, which have none.
    QString StatusName(tStatusesOnline status) const;
    // The message dialog's Yes and No texts and captions; a text the file
    // leaves empty keeps the built-in Russian one, so that a dialog never
    // shows blank buttons.
    tDialogTexts DialogTexts() const;

private:
    QHash<QByteArray, QString> texts_;
};

// The language file the setting names, inside the languages folder; any
// folder part of the name is ignored so the name cannot lead elsewhere.
QString LanguageFilePath(const QString& languagesFolder, const QString& languageFile);

// Reads the login sections (MainForm, MessagesWindow, Warning, ContactsMenu,
// InternetMenu) of the user's language file and prepares spell checking.
// A missing file gives empty texts and the two defaults. Language files are
// shipped read-only: they are not rewritten.
tLanguageTexts ApplyLanguage(const QString& languagesFolder, const tSettings& settings);

// Every key of one section, for a window that reads its texts when shown.
tLanguageTexts ReadLanguageSection(const QString& languageFilePath, QByteArrayView section);

// Spell checking is not built yet: this does nothing. It is where the
// dictionaries of the languages folder will be loaded when UseOrthographic
// is on.
void PrepareSpellChecking(const QString& dictionaryFolder);

}  // namespace kestrava
