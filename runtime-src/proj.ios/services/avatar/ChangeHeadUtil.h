#pragma once

// The native class through which the game's scripts let the player choose a new avatar picture
// from the photo library, for themselves (openLocalPic:, at most 300 × 300 px) or for a club
// (openLocalPicByClub:, at most 162 × 162 px). A picture larger than the limit either way becomes
// the limit's square; a smaller one keeps its size. It is stored in Documents/usericon/ as
// <playerId>_<milliseconds>.png (.jpg when it cannot be written as PNG).
//
// Each request answers its handler exactly once and then releases it:
//   {responseStr = path}                      the picture was stored at path
//   {responseStr = "cancle"}                  the player cancelled
//   {responseStr = "", error = reason}        nothing was stored: no picture, the folder or the
//                                             file could not be written, or a player id that is
//                                             not one plain file name
// Paths keep their bytes as they are (non-ASCII names included). Main thread only.

#include <string>

#include "sim/NativeValue.h"
#include "sim/PhotoPicker.h"

class ImagePicker : public sim::PhotoPickerDelegate {
public:
    static constexpr int kPlayerAvatarLimit = 300;
    static constexpr int kClubAvatarLimit = 162;

    // Keeps itself alive until it has answered (or resetState ends it).
    static ImagePicker* create();
    ~ImagePicker() override = default;

    void set_headPath(const std::string& path) { _headPath = path; }
    void playerIdStr(const std::string& playerId) { m_playerId = playerId; }
    void setFunCallback(int handler) { funCallback = handler; }
    // 1 for a player avatar, 0 for a club avatar.
    void fromType(int from) { m_from = from; }
    void LocalPhoto(int type);

    void pickerDidFinish(const sim::PickedImage* image) override;
    void pickerDidCancel() override;

    // Answers the handler once with the path (or "cancle"), or with "" and the reason, and ends
    // the request.
    void returnToLuaCallback(const std::string& responseStr, const std::string& error = "");

    // The picture at `width` × `height`, drawn by area averaging (RGBA, 8 bits per channel).
    static sim::PickedImage scaleToSize(const sim::PickedImage& image, int width, int height);
    // Live requests (tests).
    static int liveCount();

private:
    ImagePicker() = default;
    // The stored picture's path, or "" with the reason.
    std::string store(const sim::PickedImage& image, std::string& error) const;

    int m_pType = 0;
    std::string m_playerId;
    int m_from = 1;
    int funCallback = 0;
    std::string _headPath;
};

class ChangeHeadUtil {
public:
    static constexpr const char* kClassName = "ChangeHeadUtil";

    static void registerNativeClass();
    static ChangeHeadUtil* headUtil();
    static void purgeSharedManager();
    // Ends every open request without an answer and forgets the shared instance (tests, and the
    // client's end).
    static void resetState();

    static void openLocalPic(const sim::NativeValue& args);        // "playerId", "headPath", "funCallback"
    static void openLocalPicByClub(const sim::NativeValue& args);  // the same, for a club
};
