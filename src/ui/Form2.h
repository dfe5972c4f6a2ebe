// The information window: what the tool does, its version and the maker's web
// address, which opens in the browser when clicked.
#pragma once

#include <string_view>

#include "platform.h"

const sys::FormLayout& Form2Layout();

class Form2 : public sys::Form {
public:
    Form2();
    void Load() override;
    void Click(std::string_view control) override;
};

// The one information window of the program.
Form2& TheForm2();

// The maker's web address: the caption of Label2 and what its click opens.
inline constexpr char16_t makerAddress[] = u"https://velqor.github.io/";
