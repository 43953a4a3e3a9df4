#pragma once

// What the builder-file tests share: a fixture that loads files described with the writer, from
// memory or from a scratch folder, and keeps the reader of the last load.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bolt/editor-support/builder/BTBReader.h"
#include "bolt/editor-support/builder/NodeLoaderLibrary.h"
#include "bolt/foundation/Data.h"
#include "bolt/foundation/Log.h"
#include "tests/editor-support/builder/BtbiWriter.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/net/TempFolder.h"

namespace builder {
namespace builder_test {

inline std::shared_ptr<bolt::Data> dataOf(const std::vector<uint8_t>& bytes) {
    auto data = std::make_shared<bolt::Data>();
    if (!bytes.empty()) data->copyFrom(bytes.data(), static_cast<ssize_t>(bytes.size()));
    return data;
}

class BuilderTest : public bolt::scene_test::SceneGraphTest {
protected:
    void TearDown() override {
        setReader(nullptr);
        BTBReader::setResolutionScale(1.0f);
        SceneGraphTest::TearDown();
    }

    // A new reader over the shared library (kept until the next one or the end of the test).
    BTBReader* newReader(BTBMemberVariableAssigner* withAssigner = nullptr,
                         BTBSelectorResolver* withResolver = nullptr,
                         NodeLoaderListener* withListener = nullptr) {
        auto* reader = new BTBReader(library ? library : NodeLoaderLibrary::getInstance(), withAssigner,
                                     withResolver, withListener);
        setReader(reader);
        reader->release();
        return reader;
    }

    bolt::Node* loadBytes(const std::vector<uint8_t>& bytes, bolt::Ref* owner = nullptr,
                          const bolt::Size& parentSize = bolt::Size(480, 320)) {
        BTBReader* fresh = newReader(assigner, resolver);
        fresh->setBTBRootPath(rootPath);
        return fresh->loadFromData(dataOf(bytes), owner, parentSize);
    }

    // What the next loads hand their readers.
    BTBMemberVariableAssigner* assigner = nullptr;
    BTBSelectorResolver* resolver = nullptr;
    std::string rootPath;

    bolt::Node* load(const btbi_writer::File& file, bolt::Ref* owner = nullptr,
                     const bolt::Size& parentSize = bolt::Size(480, 320)) {
        return loadBytes(btbi_writer::write(file), owner, parentSize);
    }

    // Writes the file into the scratch folder; returns its full path.
    std::string writeFile(const std::string& name, const btbi_writer::File& file) {
        return writeBytes(name, btbi_writer::write(file));
    }
    std::string writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = scratch.file(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    BTBReader* reader() const { return _reader; }

    // The library the next readers use; the shared one when null (not retained: keep it alive).
    NodeLoaderLibrary* library = nullptr;

    bolt::testnet::TempFolder scratch{"bolt-btbi"};
    bolt::LogCapture log;

private:
    void setReader(BTBReader* reader) {
        if (reader) reader->retain();
        if (_reader) _reader->release();
        _reader = reader;
    }
    BTBReader* _reader = nullptr;
};

}  // namespace builder_test
}  // namespace builder
