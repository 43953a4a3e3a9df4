/*
 * Drives the avatar picture service from script and checks the stored picture, the answer and the
 * release of the picker's handler. open() sends a request whose callback writes the script globals
 * answers, path and err; a picker command or pickGenerated() then plays the user's part, and the
 * test reads the globals back. answers counts callbacks, which tells one answer from none or from
 * two. ImagePicker::liveCount() has to be back at 0 once a request is over.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ServiceConsole.h"
#include "ServiceTestSupport.h"
#include "services/avatar/ChangeHeadUtil.h"

namespace mirbolt {
namespace service_test {

class ChangeHeadUtilTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ChangeHeadUtil::resetState();
        ChangeHeadUtil::registerNativeClass();
        run("answers = 0; path = nil; err = nil");
    }
    void TearDown() override {
        ChangeHeadUtil::resetState();
        sim::NativeClasses::unregisterClass(ChangeHeadUtil::kClassName);
        ServiceTest::TearDown();
    }
    void open(const std::string& method, const std::string& playerId) {
        call("ChangeHeadUtil", method,
             "{playerId = '" + playerId + "', headPath = 'ignored', funCallback = function(t) "
             "answers = answers + 1; path = t.responseStr; err = t.error end}");
    }
};

TEST_F(ChangeHeadUtilTest, PickedPictureIsScaledToItsLimitAndStoredUnderThePlayerId) {
    const struct {
        const char* method;
        const char* playerId;
        int width, height, storedWidth, storedHeight;
    } cases[] = {
        {"openLocalPic", "42", 1000, 500, 300, 300},
        {"openLocalPic", "42", 300, 300, 300, 300},
        {"openLocalPic", "7", 120, 301, 300, 300},
        {"openLocalPicByClub", "c9", 150, 100, 150, 100},
        {"openLocalPicByClub", "c9", 200, 170, 162, 162},
        // Non-ASCII ids stay in the name as they are.
        {"openLocalPic", "玩家", 40, 30, 40, 30},
    };
    // When either side exceeds the limit, both sides become the limit and the proportions are not
    // kept: 120x301 is stored as 300x300, and 200x170 through the club method as 162x162. A
    // picture within the limit keeps its size, including one exactly at 300x300.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        // The globals live on between the cases, so the count restarts for the check of exactly
        // one answer.
        run("answers = 0");
        open(c.method, c.playerId);
        EXPECT_EQ(sim::PhotoPicker::openCount(), 1);
        EXPECT_TRUE(sim::PhotoPicker::record().allowsEditing);
        EXPECT_EQ(runPlatformCommand("picker pick " + std::to_string(c.width) + " " + std::to_string(c.height))
                      .substr(0, 3),
                  "ok:");
        EXPECT_EQ(number("answers"), 1);
        const std::string stored = text("path");
        // The name is the player id, an underscore and exactly 13 digits, in the usericon folder.
        EXPECT_TRUE(std::regex_match(stored, std::regex(documents + "usericon/" + c.playerId + "_[0-9]{13}\\.png")))
            << stored;
        const std::string bytes = readFile(stored);
        bolt::Image* image = new bolt::Image();
        ASSERT_TRUE(image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<ssize_t>(bytes.size())));
        EXPECT_EQ(image->getWidth(), c.storedWidth);
        EXPECT_EQ(image->getHeight(), c.storedHeight);
        // The image is reference counted: release() gives up the reference that new created, and
        // delete is not used.
        image->release();
        EXPECT_EQ(sim::PhotoPicker::openCount(), 0);
        EXPECT_EQ(ImagePicker::liveCount(), 0);
    }
}

TEST_F(ChangeHeadUtilTest, ScalingAveragesTheAreaEachPixelCovers) {
    // Left half black, right half white, scaled 4 -> 2 wide and 2 -> 1 high.
    sim::PickedImage image;
    image.width = 4;
    image.height = 2;
    for (int i = 0; i < 8; ++i) {
        // i % 4 is the column, so both rows are black in columns 0 and 1 and white in 2 and 3.
        const uint8_t v = (i % 4) < 2 ? 0 : 255;
        image.rgba.insert(image.rgba.end(), {v, v, v, 255});
    }
    const sim::PickedImage out = ImagePicker::scaleToSize(image, 2, 1);
    ASSERT_EQ(out.rgba.size(), 8u);
    // Each output pixel covers a 2x2 block of one colour, so no grey appears. Index 0 is the left
    // pixel's red, 4 the right pixel's red and 7 its alpha.
    EXPECT_EQ(out.rgba[0], 0);
    EXPECT_EQ(out.rgba[4], 255);
    EXPECT_EQ(out.rgba[7], 255);
}

TEST_F(ChangeHeadUtilTest, CancelAnswersOnceAndReleasesTheHandler) {
    open("openLocalPic", "42");
    EXPECT_EQ(runPlatformCommand("picker cancel").substr(0, 3), "ok:");
    // A cancel is reported through the path, with exactly this spelling, and not through the
    // error.
    EXPECT_EQ(text("path"), "cancle");
    EXPECT_EQ(number("answers"), 1);
    // The request is over: nothing is left to answer again.
    EXPECT_EQ(runPlatformCommand("picker cancel").substr(0, 6), "error:");
    EXPECT_FALSE(sim::PhotoPicker::pickGenerated(10, 10));
    EXPECT_EQ(number("answers"), 1);
    EXPECT_EQ(ImagePicker::liveCount(), 0);
}

TEST_F(ChangeHeadUtilTest, RequestsThatStoreNothingAreAnsweredWithTheReason) {
    // No picture delivered.
    open("openLocalPic", "42");
    EXPECT_EQ(runPlatformCommand("picker none").substr(0, 3), "ok:");
    EXPECT_EQ(number("answers"), 1);
    EXPECT_EQ(text("path"), "");
    EXPECT_EQ(text("err"), "no picture was chosen");

    // The avatar folder cannot be made (a file is in its place).
    std::ofstream(documents + "usericon") << "x";
    open("openLocalPicByClub", "42");
    // The picker accepts the picture and returns true even though storing it then fails; the
    // failure reaches the script alone.
    EXPECT_TRUE(sim::PhotoPicker::pickGenerated(20, 20));
    EXPECT_EQ(number("answers"), 2);
    EXPECT_EQ(text("path"), "");
    EXPECT_EQ(text("err"), "the avatar folder cannot be created");

    // A player id that would leave the folder is refused before any picker shows.
    for (const char* id : {"../x", "a/b"}) {
        open("openLocalPic", id);
        EXPECT_EQ(text("path"), "");
        EXPECT_EQ(text("err"), "the player id is not a file name");
    }
    // Two requests that reached the picker and two refused ids make four answers, while the picker
    // was presented only for the first two.
    EXPECT_EQ(number("answers"), 4);
    EXPECT_EQ(sim::PhotoPicker::record().presented, 2);
    EXPECT_EQ(ImagePicker::liveCount(), 0);
}

}  // namespace service_test
}  // namespace mirbolt
