#pragma once

// A scratch folder for model files written by the tests, removed when the test ends.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bolt {
namespace model_test {

class ModelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/bolt-model-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        _dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }

    // Writes the bytes to name in the scratch folder and returns the full path.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = _dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string dir() const { return _dir + "/"; }

private:
    std::string _dir;
};

}  // namespace model_test
}  // namespace bolt
