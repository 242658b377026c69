/*
 * Tests a lock that lets only one holder per folder exist: a tInstanceLock either holds it or
 * reports that another holder exists. The lock frees when its holder is destroyed or its process
 * dies. The default folder comes from XDG_RUNTIME_DIR when that is absolute, otherwise from a
 * folder under /tmp named by the effective user id.
 */
#include "app/InstanceLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kestrava;

TEST(InstanceLock, SecondHolderSeesTheFirstUntilItGoes)
{
    QTemporaryDir dir;
    // first is a unique_ptr so that reset can destroy it mid-test and free the lock before the
    // third holder tries.
    auto first = std::make_unique<tInstanceLock>(dir.path());
    EXPECT_TRUE(first->Held());
    EXPECT_FALSE(first->AlreadyRunning());

    const tInstanceLock second(dir.path());
    EXPECT_TRUE(second.AlreadyRunning());
    EXPECT_FALSE(second.Held());

    first.reset();
    const tInstanceLock third(dir.path());
    EXPECT_FALSE(third.AlreadyRunning());
    EXPECT_TRUE(third.Held());
}

TEST(InstanceLock, AKilledHolderReleasesIt)
{
    QTemporaryDir dir;
    int ready[2];
    // The pipe makes the parent wait until the child has tried the lock; without it the parent
    // could check before the child holds it.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const tInstanceLock held(dir.path());
        const char mark = held.Held() ? 'y' : 'n';
        (void)!::write(ready[1], &mark, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(mark, 'y');
    EXPECT_TRUE(tInstanceLock(dir.path()).AlreadyRunning());

    ::kill(child, SIGKILL);
    int status = 0;
    // waitpid reaps the killed child, so when after is built the process is gone and the lock was
    // released without the child's destructor running.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const tInstanceLock after(dir.path());
    EXPECT_FALSE(after.AlreadyRunning());
    EXPECT_TRUE(after.Held());
}

TEST(InstanceLock, UnusableFolderCountsAsNotRunning)
{
    QTemporaryDir dir;
    // missing is never created, so no lock file can be made there, and the lock reports neither
    // state.
    const tInstanceLock lock(dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.AlreadyRunning());
}

TEST(InstanceLock, RuntimeFolderIsTheSessionsOrAPrivateOne)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // saved and wasSet let the test put the variable back, or unset it, at the end.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(tInstanceLock::RuntimeFolder(), dir.path());
    {
        const tInstanceLock lock;
        EXPECT_TRUE(lock.Held());
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(tInstanceLock::LockFileName())));
    }
    qputenv("XDG_RUNTIME_DIR", "relative/path");
    EXPECT_EQ(tInstanceLock::RuntimeFolder(), QStringLiteral("/tmp/kestrava-%1").arg(::geteuid()));
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}
