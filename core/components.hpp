#pragma once

// The twelve components, one row each in ComponentIndex order: what a person reads of each
// (its name, the words of its question) and the method's constants for it. The heptanes-plus
// row's molecular weight, boiling point and Standing's b are 0: the routine that uses them sets
// them at every call, from the case or from the stage's conditions.

#include <array>
#include <string_view>

#include "limits.hpp"

namespace sepflash {

struct Component {
    std::string_view name;    // in warnings and in Python's component_names: "carbon dioxide"
    std::string_view field;   // its mole fraction's field in the schema: "carbon_dioxide"
    std::string_view prompt;  // the question of its mole fraction
    float standingB;          // Standing's b [deg R], for the equilibrium ratios
    float boilingPointRankine;
    float molecularWeight;         // [lb/lb-mole], of the separator train
    float grossHeatingValue;       // [BTU/SCF]
    float densityMolecularWeight;  // [lb/lb-mole], the density method's own (0: takes no part)
    float liquidDensity;           // [lb/ft3], propane and heavier only
};

// The butanes, pentanes and hexanes have weights in the density method that differ in the last
// digit from those of the separator train: each method's own stands in its column.
inline constexpr std::array<Component, kComponentCount> kComponents = {{
    {"carbon dioxide", "carbon_dioxide", "Input mole fraction carbon dioxide:", 652.0f, 194.0f,
     44.01f, 0.0f, 0.0f, 0.0f},
    {"hydrogen sulfide", "hydrogen_sulfide", "Input mole fraction hydrogen sulfide:", 1136.0f,
     331.0f, 34.076f, 0.0f, 0.0f, 0.0f},
    {"nitrogen", "nitrogen", "Input mole fraction nitrogen:", 470.0f, 109.0f, 28.013f, 0.0f, 0.0f,
     0.0f},
    {"methane", "methane", "Input mole fraction methane:", 300.0f, 94.0f, 16.043f, 1010.0f, 16.043f,
     0.0f},
    {"ethane", "ethane", "Input mole fraction ethane:", 1145.0f, 303.0f, 30.07f, 1769.6f, 30.07f,
     0.0f},
    {"propane", "propane", "Input mole fraction propane:", 1799.0f, 416.0f, 44.097f, 2516.1f,
     44.097f, 31.618f},
    {"isobutane", "isobutane", "Input mole fraction isobutane:", 2037.0f, 471.0f, 58.124f, 3251.9f,
     58.123f, 35.103f},
    {"n-butane", "n_butane", "Input mole fraction n-butane:", 2153.0f, 491.0f, 58.124f, 3262.3f,
     58.123f, 36.422f},
    {"isopentane", "isopentane", "Input mole fraction isopentane:", 2368.0f, 542.0f, 72.151f,
     4000.9f, 72.15f, 38.959f},
    {"n-pentane", "n_pentane", "Input mole fraction n-pentane:", 2480.0f, 557.0f, 72.151f, 4008.9f,
     72.15f, 39.36f},
    {"hexanes", "hexanes", "Input mole fraction hexanes:", 2780.0f, 616.0f, 86.178f, 4655.9f,
     86.177f, 41.4f},
    {"heptanes plus", "heptanes_plus", "Input mole fraction heptanes plus:", 0.0f, 0.0f, 0.0f,
     6248.9f, 0.0f, 0.0f},
}};

// One column of the table, in component order.
template <class T>
constexpr std::array<T, kComponentCount> componentColumn(T Component::*column) {
    std::array<T, kComponentCount> values{};
    for (std::size_t i = 0; i < kComponentCount; ++i) {
        values[i] = kComponents[i].*column;
    }
    return values;
}

}  // namespace sepflash
