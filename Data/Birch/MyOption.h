/*
 * Declares a COption subclass overriding CreatePages, which receives the parent window handle.
 */
#pragma once

#include <data_plugin/option.h>

namespace Birch {

class CMyOption : public data_plugin::COption {
public:
    CMyOption();
    ~CMyOption() override;
    BOOL CreatePages(HWND hParent) override;
};

}  // namespace Birch
