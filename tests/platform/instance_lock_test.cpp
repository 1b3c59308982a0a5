// The program folder's lock: a second holder is refused while the first lives, and the lock goes
// with the process that held it, also when that process is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "platform/instance_lock.h"
#include "support/test_support.h"

using namespace vellisk;

TEST(InstanceLock, ASecondHolderIsRefusedUntilTheFirstIsGoneEvenKilled) {
    test::TempDir dir;
    std::optional<InstanceLock> first, second;
    ASSERT_EQ(InstanceLock::Take(dir.path(), &first, nullptr), InstanceLock::Result::Taken);
    EXPECT_EQ(InstanceLock::Take(dir.path(), &second, nullptr), InstanceLock::Result::InUse);
    EXPECT_FALSE(second);
    first.reset();
    ASSERT_EQ(InstanceLock::Take(dir.path(), &second, nullptr), InstanceLock::Result::Taken);
    second.reset();

    // A process that takes the folder and is killed with it held.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::optional<InstanceLock> held;
        const bool taken = InstanceLock::Take(dir.path(), &held, nullptr) == InstanceLock::Result::Taken;
        const char c = taken ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        for (;;) pause();
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(InstanceLock::Take(dir.path(), &second, nullptr), InstanceLock::Result::InUse);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(InstanceLock::Take(dir.path(), &second, nullptr), InstanceLock::Result::Taken);
    close(ready[0]);
    close(ready[1]);
}
