#pragma once

#include "bolt/ui/layouts/Layout.h"

namespace bolt {
namespace ui {

// A layout preset to the horizontal type: its widget children in a row, left to right.
class HBox : public Layout {
public:
    static HBox* create();
    static HBox* create(const Size& size);
    ~HBox() override = default;
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    HBox() = default;
};

// A layout preset to the vertical type: its widget children in a column, top to bottom.
class VBox : public Layout {
public:
    static VBox* create();
    static VBox* create(const Size& size);
    ~VBox() override = default;
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    VBox() = default;
};

// A layout preset to the relative type: its widget children placed by their alignments.
class RelativeBox : public Layout {
public:
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);
    ~RelativeBox() override = default;
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    RelativeBox() = default;
};

}  // namespace ui
}  // namespace bolt
