#pragma once

#include <data_plugin/grid.h>

namespace Ginkgo {

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
};

}  // namespace Ginkgo
