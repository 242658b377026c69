/*
 * Builds the list's texts from a language file. Each section is read once, and a built-in default
 * is replaced only by a non-blank entry, with surrounding spaces trimmed.
 */
#include "contacts/ContactListTexts.h"

#include "app/Language.h"

namespace kestrava {

tContactListTexts tContactListTexts::FromLanguageFile(const QString& path)
{
    tContactListTexts texts;
    const tLanguageTexts mainForm = ReadLanguageSection(path, "MainForm");
    const tLanguageTexts menu = ReadLanguageSection(path, "ContactsMenu");
    const tLanguageTexts messages = ReadLanguageSection(path, "MessagesWindow");
    const tLanguageTexts setup = ReadLanguageSection(path, "Setup");
    // An empty or whitespace-only entry keeps the default; for example, "  Save " becomes "Save".
    const auto take = [](QString& target, const QString& text) {
        if (!text.trimmed().isEmpty()) target = text.trimmed();
    };
    take(texts.programTitle, mainForm.Text("MainForm", "Caption"));
    const char* groupKeys[] = {"OpenAllGroup", "CloseAllGroup", "RenameGroup", "FindContact"};
    // The position in groupKeys decides which groupMenu entry each key fills.
    for (int i = 0; i < 4; ++i) take(texts.groupMenu[i], menu.Text("ContactsMenu", groupKeys[i]));
    // The order follows the nine contactMenu entries. Keys taken from menu are read from
    // ContactsMenu and all others from MessagesWindow.
    const std::pair<const tLanguageTexts*, const char*> contactKeys[] = {
        {&menu, "SendMessage"},           {&menu, "AboutContact"},    {&messages, "ButtonAdjust2ContactHint"},
        {&messages, "ButtonHistoryHint"}, {&menu, "DownloadedFiles"}, {&menu, "ContactShare"},
        {&menu, "RenameContact"},         {&menu, "DeleteContact"},   {&messages, "ButtonSendFileHint"},
    };
    for (int i = 0; i < 9; ++i) {
        const auto& [source, key] = contactKeys[i];
        take(texts.contactMenu[i], source->Text(source == &menu ? "ContactsMenu" : "MessagesWindow", key));
    }
    take(texts.nameLabel, menu.Text("ContactsMenu", "ContactsName"));
    take(texts.nickLabel, menu.Text("ContactsMenu", "ContactsNick"));
    take(texts.save, setup.Text("Setup", "ButtonSave"));
    take(texts.cancel, setup.Text("Setup", "ButtonCancel"));
    return texts;
}

}  // namespace kestrava
