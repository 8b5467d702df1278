/*
 * Declares Ebony's grid, which overrides initialisation and the loading of mark images.
 */
#pragma once

#include <data_plugin/grid.h>

namespace Ebony {

class CMyGrid : public data_plugin::CGrid {
public:
    CMyGrid();
    ~CMyGrid() override;
    void Init() override;
    void LoadMarkImages() override;
};

}  // namespace Ebony
