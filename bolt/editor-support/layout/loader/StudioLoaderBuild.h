#pragma once

// What the builders of both layout forms share while a file is built (private to the loader's own
// sources): the record of each file being built, the scopes that enter and leave a build and a tree
// level on every path, and how a parent takes the children a layout gives it.

#include <flatbuffers/flatbuffers.h>

#include <string>

#include "bolt/editor-support/layout/loader/StudioLoader.h"

namespace bolt {

namespace ui {
class ListView;
class PageView;
}  // namespace ui

// One layout being built: which file it is (so that a layout cannot place itself; empty for a text
// without a file), and, for a binary layout buffer, the verifier over its bytes that every options
// table is checked with before its reader reads it. One verifier per file also bounds the
// verification work of the whole file by its table limit. A JSON document has no verifier.
struct StudioLoader::BuildFrame {
    std::string fullPath;
    flatbuffers::Verifier* verifier = nullptr;
    bool inMemoryProject = false;
};

// Keeps the loader alive while one of its entry points runs: the readers, factories and handler
// roots a build calls may run scripts, and a script may end the loader (destroyInstance, or the
// collection of a script's own loader). The loader then goes when the last scope leaves, after
// everything of it the entry point still touches. Declared first in an entry point, so that it
// leaves last.
class StudioLoader::BusyScope {
public:
    explicit BusyScope(StudioLoader& loader) : _loader(loader) { ++_loader._busy; }
    ~BusyScope() {
        if (--_loader._busy == 0 && _loader._destroyPending) delete &_loader;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    StudioLoader& _loader;
};

// Enters a build and leaves it on every path. The outermost build starts the node budget afresh.
// A file's handler roots are kept only while the file is built: leaving restores the stack as it
// was when the build started, so that the handler root seen after the build is the one seen before.
class StudioLoader::BuildScope {
public:
    BuildScope(StudioLoader& loader, BuildFrame& frame)
        : _busy(loader), _loader(loader), _stackSize(static_cast<std::size_t>(loader._callbackRootStack.size())) {
        if (_loader._builds.empty()) {
            _loader._nodesBuilt = 0;
            _loader._limitLogged = false;
        }
        _loader._builds.push_back(&frame);
    }
    ~BuildScope() {
        const bool inMemory = _loader._builds.back()->inMemoryProject;
        _loader._builds.pop_back();
        if (!inMemory) _loader.restoreCallbackRootStack(_stackSize);
        // _busy leaves after this body: the loader may go with it.
    }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    BusyScope _busy;
    StudioLoader& _loader;
    std::size_t _stackSize;
};

class StudioLoader::DepthScope {
public:
    explicit DepthScope(int& depth) : _depth(depth) { ++_depth; }
    ~DepthScope() { --_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& _depth;
};

// A page view takes layouts as its pages and a list view takes widgets as its items; neither takes
// anything else. Any other parent takes every child as a plain child, which the caller adds by the
// rules of its form.
class StudioLoader::ChildSlots {
public:
    enum class Placed { AsPageOrItem, Refused, Plain };

    explicit ChildSlots(Node* parent);
    Placed place(Node* child) const;

private:
    ui::PageView* _pageView = nullptr;
    ui::ListView* _listView = nullptr;
};

}  // namespace bolt
