// A window "Failing" with one button "Fail" whose click throws whatever the
// given function throws: how tests make an error escape a click.
#pragma once

#include <string_view>

#include "platform.h"

namespace gui {

inline const sys::FormLayout failingLayout{
    u"Failing", 1500, 600, sys::Asset::NoAsset, sys::Asset::NoAsset,
    {{sys::ControlKind::Button, "fail", nullptr, 120, 120, 1215, 375, u"Fail", 0}},
};

class FailingForm : public sys::Form {
public:
    explicit FailingForm(void (*raise)()) : sys::Form(failingLayout), raise_(raise) {}
    void Click(std::string_view) override { raise_(); }

private:
    void (*raise_)();
};

}  // namespace gui
