// The file types of the save dialog: the name a confirmed choice stands for, and the question
// before a file the dialog did not ask about is replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/form/save_filters.h"

using namespace varnel;

namespace {

struct NameCase {
    const char* typed;
    std::size_t filter;
    const char* saved;
};

class SavedNames : public testing::TestWithParam<NameCase> {};

TEST_P(SavedNames, GetTheChosenFiltersExtensionUnlessTheyEndInIt) {
    EXPECT_EQ(SavedName(GetParam().typed, GetParam().filter), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SavedNames,
    testing::Values(NameCase{"backup", 0, "backup"},  // the raw image: as typed
                    NameCase{"backup.zst", 0, "backup.zst"}, NameCase{"backup", 1, "backup.zst"},
                    NameCase{"backup.ZST", 1, "backup.ZST"},
                    NameCase{"backup.img", 1, "backup.img.zst"},
                    NameCase{"backup", 2, "backup.vhd"}, NameCase{"disk.vhd", 2, "disk.vhd"},
                    NameCase{"backup", 7, "backup"}));

TEST(SavedTarget, AsksBeforeAFileOfTheNameWithItsExtensionIsReplaced) {
    const TempDir dir;
    const std::string typed = dir.File("backup");
    std::vector<std::string> asked;
    const auto answer = [&](bool yes) {
        return [&asked, yes](const std::string& question) {
            asked.push_back(question);
            return yes;
        };
    };

    EXPECT_EQ(SavedTarget(typed, 1, answer(false)), typed + ".zst");  // nothing to replace
    EXPECT_TRUE(asked.empty());

    dir.WriteFile("backup.zst", "an earlier backup");
    EXPECT_EQ(SavedTarget(typed, 1, answer(false)), std::nullopt);
    EXPECT_EQ(SavedTarget(typed, 1, answer(true)), typed + ".zst");
    EXPECT_EQ(asked, std::vector<std::string>(2, ReplaceQuestion(typed + ".zst")));

    // The dialog asked about a name it takes as it is.
    dir.WriteFile("backup", "a raw image");
    EXPECT_EQ(SavedTarget(typed, 0, answer(false)), typed);
    EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
