#pragma once

#include <data_plugin/grid.h>

namespace Alder {

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
};

}  // namespace Alder
