#pragma once

// What the studies' plots share: numbers as SVG text, tick steps, a linear scale, and a builder
// of the markup. In a namespace of their own, the library's and no front end's.

#include <string>
#include <string_view>
#include <vector>

namespace sepflash::svg {

// v with the decimals, and never "-0".
std::string fixedText(double v, int decimals);

// A coordinate in user units: one decimal is a tenth of a pixel, finer than any screen shows.
std::string at(double v);

// The text with &, <, > and " escaped for XML.
std::string escaped(std::string_view text);

// A step of 1, 2 or 5 times a power of ten, near span / count.
double niceStep(double span, int count);

// The decimals that show every multiple of a 1-2-5 step exactly.
int stepDecimals(double step);

// A tick's label: plain digits with the step's decimals, or, for steps so large or so small
// that the digits would run into the next label, a short exponent form ("5e+37") with as many
// digits as tell the tick from its neighbours ("1.0000001e+13"), so that no two ticks of an
// axis are labelled alike.
std::string tickText(double tick, double step);

// A figure as the tools' tables edit it, without the blanks before it: 0.93880546 with 4
// decimals gives ".9388".
std::string tableValue(float value, int decimals);
// The decimals of a case figure for people, those of "Results" for the five answers.
int figureDecimals(std::string_view figure);
// The shortest decimal that reads back as v.
std::string shortest(float v);

// The start of a document of width by height pixels: the XML declaration, the svg element with
// the fonts of every plot, the title (escaped) and the white ground.
std::string documentStart(int width, int height, std::string_view title);

struct Scale {
    double low = 0.0;
    double high = 1.0;
    double pixelLow = 0.0;
    double pixelHigh = 1.0;
    double step = 1.0;  // of the ticks

    double pixel(double v) const {
        return pixelLow + ((v - low) * (pixelHigh - pixelLow)) / (high - low);
    }
    double pixel(float v) const { return pixel(static_cast<double>(v)); }

    // The multiples of step from low to high, with a little room for rounding at both ends.
    std::vector<double> ticks() const;
};

// A value axis from low to high widened to whole steps of about count ticks, drawn from
// pixelLow (low) to pixelHigh (high).
Scale roundedScale(double low, double high, int count, double pixelLow, double pixelHigh);

class Builder {
public:
    std::string& text() { return text_; }

    template <class... Parts>
    void add(const Parts&... parts) {
        (text_.append(std::string_view(parts)), ...);
    }

    void line(double x1, double y1, double x2, double y2, std::string_view attributes);

    void label(double x, double y, std::string_view anchor, std::string_view words,
               std::string_view attributes = "");

private:
    std::string text_;
};

}  // namespace sepflash::svg
