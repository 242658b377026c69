/*
 * Runs the "prs" console command against the per-contact settings file. The verb matches in any
 * letter case and the second word must be a number. With only a UID, the command prints the
 * contact's current settings from file_.Settings, one escaped line per key, then "end". Otherwise
 * it gathers KEY=VALUE pairs and applies them to a local copy. It calls Save only when every pair
 * is accepted, so a refusal leaves both the file and the record alone, and it prints the word for
 * the save result.
 */
#include "contacts/ContactSettingsConsole.h"

#include "base/ConsoleEscape.h"
#include "base/Cp1251.h"
#include "contacts/ContactSettingsFile.h"

#include <QStringList>

namespace kestrava {

bool tContactSettingsConsole::Command(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    // Returning false tells the caller the line is not this command.
    if (words.isEmpty() || words[0].compare(QLatin1String("prs"), Qt::CaseInsensitive) != 0) return false;
    auto error = [this](const QString& text) { print_(QStringLiteral("error prs: ") + text); };
    bool ok = false;
    // When the UID is missing or not a number, ok stays false and the usage line is printed.
    const int32_t uid = words.size() > 1 ? words[1].toInt(&ok) : 0;
    if (!ok) {
        error(QStringLiteral("prs UID [KEY=VALUE ...]"));
        return true;
    }
    tContactSettings settings = file_.Settings(uid);
    if (words.size() == 2) {
        for (const auto& [key, value] : ContactSettingValues(settings))
            print_(QStringLiteral("prs %1 %2=%3")
                       .arg(uid)
                       .arg(QString::fromLatin1(key), ConsoleEscape(FromCp1251(value))));
        print_(QStringLiteral("end"));
        return true;
    }
    // KEY=VALUE pairs; a word without "=" continues the value before it.
    QList<std::pair<QString, QString>> pairs;
    // For example, "prs 5 AltFolder4Files=C:\My Files Avatar=NONE" gives AltFolder4Files="C:\My
    // Files" and Avatar="NONE".
    for (const QString& word : line.section(u' ', 2, -1, QString::SectionSkipEmpty).split(u' ')) {
        const qsizetype equals = word.indexOf(u'=');
        // A word that starts with "=" has no key, so it counts as part of the value before it.
        if (equals > 0) {
            pairs.append({word.left(equals), word.mid(equals + 1)});
        } else if (!pairs.isEmpty()) {
            pairs.back().second += u' ' + word;
        } else {
            error(QStringLiteral("expected KEY=VALUE: ") + word);
            return true;
        }
    }
    for (const auto& [key, value] : pairs) {
        // Every value goes through StorablePath, switches included, to turn the console text into
        // Windows-1251 bytes. A "1" passes through unchanged.
        const std::optional<QByteArray> bytes = StorablePath(value);
        if (!bytes || !SetContactSetting(settings, key.toLatin1(), *bytes)) {
            error(QStringLiteral("refused ") + key + u'=' + value);
            return true;
        }
    }
    // The words are indexed by tSaved's order: Saved, Unchanged, Failed.
    static const char* const kWords[] = {"saved", "unchanged", "failed"};
    print_(QStringLiteral("prs %1 %2").arg(uid).arg(QLatin1String(kWords[int(file_.Save(uid, settings))])));
    return true;
}

}  // namespace kestrava
