/*
 * Hazel's option object: the base COption, overriding only page creation.
 */
#pragma once

#include <data_plugin/option.h>

namespace Hazel {

class CMyOption : public data_plugin::COption {
public:
    CMyOption();
    ~CMyOption() override;
    BOOL CreatePages(HWND hParent) override;
};

}  // namespace Hazel
