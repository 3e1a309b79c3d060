// The quick end-to-end checks: the command line and a normal run.
#include "harness.h"

namespace e2e {
namespace {

class SmokeTest : public HostTest {};

TEST_F(SmokeTest, NormalRunWritesTheWholeBulletin) {
    WriteHost({{"C:\\FILES\\GAME.ZIP", Today()}, {"C:\\UP\\DOC.TXT", Today()}, {"C:\\FILES\\OLD.ZIP", "01-01-90"}});
    Write("c/FILES/GAME.ZIP", "x");
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(Bulletin(), "HEADER\r\n" + std::string(31, ' ') + "@X07GAME.ZIP @X05DOC.TXT \r\n\r\n" + ZeroStatsTail());
}

}  // namespace
}  // namespace e2e
