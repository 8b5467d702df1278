#pragma once

#include <data_plugin/grid.h>

namespace Kapok {

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
};

}  // namespace Kapok
