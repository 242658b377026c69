#pragma once
#include <QString>
#include <QStringList>

namespace kestrava {

// The language texts of the list's menus and rename windows, with the
// Russian ones where the language file has none.
struct tContactListTexts {
    QString programTitle = QStringLiteral("Kestrava");
    // Open all, close all, rename group, find contact.
    QStringList groupMenu{QStringLiteral("Развернуть все группы"), QStringLiteral("Свернуть все группы"),
                          QStringLiteral("Переименовать группу"), QStringLiteral("Найти контакт")};
    // Send message, about, settings, history, received files, shared folder,
    // rename, delete, send files.
    QStringList contactMenu{QStringLiteral("Написать сообщение"),
                            QStringLiteral("Информация о контакте"),
                            QStringLiteral("Настройки для этого контакта"),
                            QStringLiteral("История сообщений"),
                            QStringLiteral("Принятые файлы"),
                            QStringLiteral("Общая папка контакта"),
                            QStringLiteral("Переименовать контакт"),
                            QStringLiteral("Удалить контакт"),
                            QStringLiteral("Отправить файл")};
    QString nameLabel = QStringLiteral("Имя");
    QString nickLabel = QStringLiteral("Псевдоним");
    QString save = QStringLiteral("Сохранить");
    QString cancel = QStringLiteral("Отмена");

    // Reads the sections MainForm, ContactsMenu, MessagesWindow and Setup.
    static tContactListTexts FromLanguageFile(const QString& path);
};

}  // namespace kestrava
