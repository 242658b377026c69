#include "app/Folders.h"

namespace kestrava {

tFolders::tFolders(QString programFolder, QString dataFolder)
    : program_(std::move(programFolder)), data_(std::move(dataFolder))
{
    if (!program_.isEmpty() && !program_.endsWith(u'/')) program_ += u'/';
    while (data_.size() > 1 && data_.endsWith(u'/')) data_.chop(1);
}

QString tFolders::UserFolder(int32_t uid) const
{
    return data_ + u'/' + QString::number(uid);
}

QString tFolders::UserFile(int32_t uid, const QString& extension) const
{
    return UserFolder(uid) + u'/' + QString::number(uid) + extension;
}

}  // namespace kestrava
