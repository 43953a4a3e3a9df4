#pragma once

// Our stand-in for the saved-photos album: a folder under the Documents folder, "PhotoAlbum/",
// where each saved image becomes a new file "IMG_0001.png", "IMG_0002.jpg" and so on. A test can
// make the next saves fail, as when the player refused access to the album.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

class PhotoAlbum {
public:
    static constexpr const char* kFolderName = "PhotoAlbum";

    // `error` is empty on success.
    using Completion = std::function<void(const std::string& error)>;

    // The album folder (with its trailing slash), created on first use; "" without a Documents folder.
    static std::string folder();

    // Writes the encoded image as a new file of the album; `extension` is "png" or "jpg" (anything
    // else is written as "png"). The completion runs before this returns.
    static void saveImage(const std::vector<uint8_t>& encodedImage, const std::string& extension,
                          const Completion& completion);

    // The files saved by this run, by full path.
    static std::vector<std::string> savedFiles();
    // Injection: a non-empty error makes every later save fail with it.
    static void setFailure(const std::string& error);
    static void reset();
};

}  // namespace sim
