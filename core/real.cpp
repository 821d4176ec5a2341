#include "core/real.hpp"

#include <array>
#include <bit>
#include <cstdint>

namespace sepflash {

namespace {

// ---- Double-double arithmetic -----------------------------------------------------------------
//
// A value carried as an unevaluated sum hi + lo of two doubles, |lo| <= half a unit in the last
// place of hi: about 106 bits. Built from exact sums and products of doubles alone (Knuth's two
// sum, Dekker's split product; no fused multiply-add, which the build forbids), so the results
// are the same bits with any compiler and any optimisation level. Each operation below is
// within 7 * 2^-106 of its exact result, relative (the known bounds of these algorithms).

struct DoubleDouble {
    double hi;
    double lo;
};

// a + b exactly.
DoubleDouble twoSum(double a, double b) {
    const double s = a + b;
    const double bPart = s - a;
    return {s, (a - (s - bPart)) + (b - bPart)};
}

// a + b exactly, for |a| >= |b| (or a == 0).
DoubleDouble quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly, through halves of 26 bits (2^27 + 1 splits a double), for |a|, |b| < 2^996.
DoubleDouble twoProduct(double a, double b) {
    constexpr double kSplitter = 0x1p27 + 1.0;
    const double p = a * b;
    const double aScaled = kSplitter * a;
    const double aHi = aScaled - (aScaled - a);
    const double aLo = a - aHi;
    const double bScaled = kSplitter * b;
    const double bHi = bScaled - (bScaled - b);
    const double bLo = b - bHi;
    return {p, (((aHi * bHi) - p) + (aHi * bLo) + (aLo * bHi)) + (aLo * bLo)};
}

DoubleDouble operator+(DoubleDouble x, DoubleDouble y) {
    const DoubleDouble s = twoSum(x.hi, y.hi);
    const DoubleDouble t = twoSum(x.lo, y.lo);
    const DoubleDouble v = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(v.hi, t.lo + v.lo);
}

DoubleDouble operator*(DoubleDouble x, double y) {
    const DoubleDouble c = twoProduct(x.hi, y);
    const DoubleDouble t = quickTwoSum(c.hi, x.lo * y);
    return quickTwoSum(t.hi, t.lo + c.lo);
}

DoubleDouble operator*(DoubleDouble x, DoubleDouble y) {
    const DoubleDouble c = twoProduct(x.hi, y.hi);
    return quickTwoSum(c.hi, c.lo + ((x.hi * y.lo) + (x.lo * y.hi)));
}

DoubleDouble operator/(DoubleDouble x, double y) {
    const double q = x.hi / y;
    const DoubleDouble p = twoProduct(q, y);
    const double remainder = ((x.hi - p.hi) - p.lo) + x.lo;
    return quickTwoSum(q, remainder / y);
}

// ---- Tables -----------------------------------------------------------------------------------
//
// Made by tools/power_tables.py in exact decimal arithmetic, each value rounded once to double;
// a pair holds a value to about 106 bits. Run the script to see how each is defined.

// For the interval of u in [3/4, 3/2) picked by the top seven bits of x's significand: 1/c for
// its centre c, with 20 significant bits, and log2(c) of that rounded 1/c.
struct LogEntry {
    double reciprocal;
    double log2Hi;
    double log2Lo;
};

// log2 of x = 2^m u, u in [3/4, 3/2).
constexpr std::array<LogEntry, 128> kLogTable = {{
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0},
    {0x1.fa11c00000000p-1, 0x1.136501c41be5bp-6, 0x1.d391b2eaf6e8fp-62},
    {0x1.f631000000000p-1, 0x1.c938377c791ebp-6, -0x1.38f6221ca17bap-60},
    {0x1.f25f600000000p-1, 0x1.3ed36e439e6b7p-5, 0x1.4cb423fbe2130p-59},
    {0x1.ee9c800000000p-1, 0x1.985bf0a9f1682p-5, 0x1.9d0544bf2b55bp-61},
    {0x1.eae8000000000p-1, 0x1.f13950dd61d4bp-5, -0x1.5444cfc3c2d29p-59},
    {0x1.e741a00000000p-1, 0x1.24b63564eb2f2p-4, 0x1.a49d58dfd1898p-59},
    {0x1.e3a9200000000p-1, 0x1.507b1cf1c7cdcp-4, 0x1.38b4efb3f4f66p-60},
    {0x1.e01e000000000p-1, 0x1.7bef0080d198dp-4, -0x1.854b2f7837b85p-58},
    {0x1.dca0200000000p-1, 0x1.a711028a03916p-4, 0x1.8981b8b806e09p-60},
    {0x1.d92f200000000p-1, 0x1.d1e3699efd061p-4, -0x1.02dafd463eb28p-60},
    {0x1.d5cac00000000p-1, 0x1.fc6705edc941dp-4, 0x1.09b57b7b75b31p-60},
    {0x1.d272c00000000p-1, 0x1.134e5c3469e60p-3, 0x1.a830dfaef6d3fp-59},
    {0x1.cf26e00000000p-1, 0x1.2842b97a6467dp-3, 0x1.ff50bc72a7e1dp-57},
    {0x1.cbe6e00000000p-1, 0x1.3d111c4a6d523p-3, -0x1.239e46540c608p-59},
    {0x1.c8b2600000000p-1, 0x1.51baddd18fcc8p-3, 0x1.d86d68430e722p-58},
    {0x1.c589400000000p-1, 0x1.663fc4cb09b06p-3, -0x1.d896fab5b5f80p-57},
    {0x1.c26b600000000p-1, 0x1.7a9f9af9e2e08p-3, 0x1.20e3e9eef9491p-57},
    {0x1.bf58400000000p-1, 0x1.8edca74cac696p-3, -0x1.282354ef597c3p-59},
    {0x1.bc4fe00000000p-1, 0x1.a2f5f1fedda7ep-3, -0x1.82770b8aad564p-57},
    {0x1.b951e00000000p-1, 0x1.b6ed037e9933bp-3, 0x1.de845f03033f5p-57},
    {0x1.b65e200000000p-1, 0x1.cac1c3b7e327cp-3, 0x1.687b75f36d7c3p-57},
    {0x1.b374800000000p-1, 0x1.de741df856d7bp-3, -0x1.d4b32fcdff51ep-59},
    {0x1.b094c00000000p-1, 0x1.f204db90ea104p-3, 0x1.6bfef3b6660ccp-58},
    {0x1.adbe800000000p-1, 0x1.02bad58e156f8p-2, -0x1.a7b3ac39e7e93p-56},
    {0x1.aaf1e00000000p-1, 0x1.0c626a3fb3e77p-2, -0x1.3bb3e5c68e6f8p-57},
    {0x1.a82e600000000p-1, 0x1.15fa7917fb548p-2, -0x1.5151cd70e9ae5p-56},
    {0x1.a574200000000p-1, 0x1.1f8228f7556f8p-2, -0x1.14ae4f2099310p-57},
    {0x1.a2c2a00000000p-1, 0x1.28fad14acb4d1p-2, 0x1.2f053efb0073ep-62},
    {0x1.a01a000000000p-1, 0x1.32639bfc045f8p-2, 0x1.cdfb14f37225bp-56},
    {0x1.9d7a000000000p-1, 0x1.3bbd061a3e15cp-2, -0x1.2124cbbdebec2p-58},
    {0x1.9ae2400000000p-1, 0x1.4508049660cb4p-2, 0x1.63deee9533949p-56},
    {0x1.9853000000000p-1, 0x1.4e43513c072acp-2, 0x1.aedee74456314p-60},
    {0x1.95cbc00000000p-1, 0x1.57705a2804cc9p-2, -0x1.f00adcc238671p-56},
    {0x1.934c600000000p-1, 0x1.608f38798330dp-2, 0x1.e34743552c452p-56},
    {0x1.90d5000000000p-1, 0x1.699f1b7644bfap-2, 0x1.cf0d48ba01548p-56},
    {0x1.8e65200000000p-1, 0x1.72a17ffb007f6p-2, 0x1.590bfb7377985p-57},
    {0x1.8bfce00000000p-1, 0x1.7b9598b4b3912p-2, -0x1.4e258aeb2c579p-59},
    {0x1.899c000000000p-1, 0x1.847bfcf2b9b65p-2, 0x1.a3bc60cff15d1p-57},
    {0x1.8742800000000p-1, 0x1.8d54575cbb376p-2, -0x1.18e87bdb6ebc2p-58},
    {0x1.84f0000000000p-1, 0x1.961fbe7d038ccp-2, -0x1.7ae9eefe029bap-56},
    {0x1.82a4a00000000p-1, 0x1.9edd67b6077b9p-2, 0x1.e66b4be819a59p-62},
    {0x1.8060200000000p-1, 0x1.a78df5c7396e5p-2, 0x1.93a150e9109bbp-56},
    {0x1.7e22600000000p-1, 0x1.b03194cb2058ap-2, -0x1.86c892bc0f92bp-57},
    {0x1.7beb400000000p-1, 0x1.b8c8730eee185p-2, 0x1.e223eff8010fbp-56},
    {0x1.79baa00000000p-1, 0x1.c152c1169259dp-2, 0x1.e2e348bc7e190p-58},
    {0x1.7790800000000p-1, 0x1.c9d033c0a1dfdp-2, 0x1.37e482dbedf4cp-56},
    {0x1.756ca00000000p-1, 0x1.d2417c78f84d7p-2, 0x1.9e164335f37d9p-57},
    {0x1.734f000000000p-1, 0x1.daa6532d9d830p-2, 0x1.2e8de70336b59p-56},
    {0x1.7137800000000p-1, 0x1.e2feef39dc32cp-2, -0x1.7126723e7acd8p-58},
    {0x1.6f26000000000p-1, 0x1.eb4b8a4267991p-2, 0x1.64055b0f98598p-57},
    {0x1.6d1a600000000p-1, 0x1.f38c6038c67afp-2, 0x1.6f1ce84907cefp-57},
    {0x1.6b14a00000000p-1, 0x1.fbc12d2aa2d48p-2, -0x1.4b073e7e56d9fp-57},
    {0x1.6914800000000p-1, 0x1.01f55937e0a5dp-1, -0x1.d1fd9464d4e24p-56},
    {0x1.671a000000000p-1, 0x1.060457a7350e3p-1, -0x1.5318e27231144p-57},
    {0x1.6525000000000p-1, 0x1.0a0db370ed35dp-1, 0x1.2892b40bb3cb9p-56},
    {0x1.6335600000000p-1, 0x1.0e118f50f453ep-1, 0x1.214c24cbe3565p-59},
    {0x1.614b400000000p-1, 0x1.120f89639869bp-1, 0x1.0585671981b36p-56},
    {0x1.5f66400000000p-1, 0x1.16084b23af3a9p-1, -0x1.adfbb2db1eddfp-56},
    {0x1.5d86800000000p-1, 0x1.19fb739fe1c24p-1, -0x1.b4101473c86a1p-55},
    {0x1.5babc00000000p-1, 0x1.1de96c2e11a1ep-1, 0x1.ea2d6825bcb46p-55},
    {0x1.59d6200000000p-1, 0x1.21d1d3bf9937ap-1, -0x1.746f61cff2d71p-61},
    {0x1.5805600000000p-1, 0x1.25b515b99e5f1p-1, 0x1.30c342a2944b9p-57},
    {0x1.5639800000000p-1, 0x1.29931606ec643p-1, -0x1.e07e359097773p-55},
    {0x1.5472600000000p+0, -0x1.a52804704ebdfp-2, 0x1.529e34b3274b3p-56},
    {0x1.52b0000000000p+0, -0x1.9d809ce727336p-2, -0x1.64191af6fe99bp-56},
    {0x1.50f2200000000p+0, -0x1.95e2bc0842f90p-2, 0x1.09c2b2a6f3e26p-58},
    {0x1.4f39000000000p+0, -0x1.8e4faf41f99a4p-2, 0x1.08b3a2492c174p-58},
    {0x1.4d84400000000p+0, -0x1.86c6057689e8ap-2, 0x1.f5261fe1eb098p-56},
    {0x1.4bd3e00000000p+0, -0x1.7f45f0ac055cap-2, 0x1.79cf7664bcd1ep-58},
    {0x1.4a28000000000p+0, -0x1.77d0327c430a7p-2, 0x1.3061b72edf0f9p-56},
    {0x1.4880600000000p+0, -0x1.7063e00b7efb5p-2, 0x1.e5f581a533a3ap-56},
    {0x1.46dce00000000p+0, -0x1.690099b9cb3d9p-2, 0x1.c251b10bd7006p-58},
    {0x1.453da00000000p+0, -0x1.61a72016673a9p-2, -0x1.967e08f9de077p-56},
    {0x1.43a2800000000p+0, -0x1.5a5712c9f6a2fp-2, -0x1.ac842e8abbb0bp-61},
    {0x1.420b600000000p+0, -0x1.53100ef4ada69p-2, -0x1.5b69cfa407fafp-56},
    {0x1.4078200000000p+0, -0x1.4bd1af2c86ce2p-2, -0x1.93fe30de496a2p-56},
    {0x1.3ee9000000000p+0, -0x1.449d483180645p-2, -0x1.85f59b3b79cd4p-56},
    {0x1.3d5da00000000p+0, -0x1.3d714c1360ce5p-2, -0x1.87356c9dafce0p-56},
    {0x1.3bd6000000000p+0, -0x1.364de59746cebp-2, -0x1.b3364fb99c572p-57},
    {0x1.3a52400000000p+0, -0x1.2f33d63ac6a69p-2, 0x1.ed03d88c47881p-56},
    {0x1.38d2200000000p+0, -0x1.28221d505ffb7p-2, -0x1.01a41d91887f2p-62},
    {0x1.3755c00000000p+0, -0x1.21197c3be990dp-2, -0x1.a102ebd4d43f8p-56},
    {0x1.35dce00000000p+0, -0x1.1a18eddf22e2dp-2, 0x1.713695b4578acp-57},
    {0x1.3467a00000000p+0, -0x1.1321337e2905bp-2, 0x1.50dd2c4a0a85ep-61},
    {0x1.32f5c00000000p+0, -0x1.0c31438428a13p-2, 0x1.86908a94f1ed5p-56},
    {0x1.3187800000000p+0, -0x1.054a79ca7c3bep-2, 0x1.3cfc9aa2e1e3ep-57},
    {0x1.301c800000000p+0, -0x1.fcd65dedbc12cp-3, -0x1.766c6d49826bap-57},
    {0x1.2eb4e00000000p+0, -0x1.ef2847fa56d2dp-3, -0x1.fd11d9708e85ap-57},
    {0x1.2d50a00000000p+0, -0x1.e18b002886e8ap-3, -0x1.45940d7e0a88bp-59},
    {0x1.2befa00000000p+0, -0x1.d3fd9a32ca6c6p-3, 0x1.6dfed52cf2076p-57},
    {0x1.2a91c00000000p+0, -0x1.c67f24933fe3ap-3, -0x1.c249130c7afd6p-59},
    {0x1.2937200000000p+0, -0x1.b91124bbb16f6p-3, 0x1.483f928d80f20p-64},
    {0x1.27dfa00000000p+0, -0x1.abb2a74631be2p-3, 0x1.06323eaa09af7p-57},
    {0x1.268b400000000p+0, -0x1.9e63f4853f27dp-3, -0x1.296920436683ap-57},
    {0x1.2539e00000000p+0, -0x1.912412d5af6a5p-3, 0x1.9db47ff1bc66dp-57},
    {0x1.23eb800000000p+0, -0x1.83f3472af22e8p-3, 0x1.9cef46bce28e3p-58},
    {0x1.22a0200000000p+0, -0x1.76d1d6efa8d9bp-3, 0x1.b13ee280c08e5p-58},
    {0x1.2157a00000000p+0, -0x1.69bec13e5da46p-3, -0x1.1ab59c70cc677p-59},
    {0x1.2012000000000p+0, -0x1.5cba4815d2768p-3, 0x1.f063b1d7ca844p-57},
    {0x1.1ecf400000000p+0, -0x1.4fc4ade5d274cp-3, -0x1.d581fe610629ap-60},
    {0x1.1d8f600000000p+0, -0x1.42de358d334cap-3, 0x1.4403126cd72fbp-61},
    {0x1.1c52200000000p+0, -0x1.36048942ccde3p-3, 0x1.11c4509acd9c8p-59},
    {0x1.1b17c00000000p+0, -0x1.293a800d97e62p-3, -0x1.fb5c795261e6cp-57},
    {0x1.19e0200000000p+0, -0x1.1c7f0ea0d9b1dp-3, -0x1.c7db106c351f4p-58},
    {0x1.18ab000000000p+0, -0x1.0fcfd373a57eap-3, 0x1.716e20ff509ccp-58},
    {0x1.1778a00000000p+0, -0x1.032fab179b79bp-3, 0x1.9e13000b877cbp-58},
    {0x1.1648e00000000p+0, -0x1.ed3b0592f5c51p-4, 0x1.2650ad66860ccp-61},
    {0x1.151ba00000000p+0, -0x1.d43084c62ed7dp-4, -0x1.68d08b93d1bbap-59},
    {0x1.13f0e00000000p+0, -0x1.bb4045fae9a73p-4, -0x1.d7743a2e89fb1p-58},
    {0x1.12c8c00000000p+0, -0x1.a26d6c4bca3b3p-4, 0x1.19ab439f1ac95p-60},
    {0x1.11a3000000000p+0, -0x1.89b30df1ebccdp-4, 0x1.f99128fd71218p-58},
    {0x1.107fc00000000p+0, -0x1.71144c9812025p-4, -0x1.91f050a1f574cp-58},
    {0x1.0f5ee00000000p+0, -0x1.588ee483c3392p-4, -0x1.d08d2414dc22fp-59},
    {0x1.0e40600000000p+0, -0x1.402342d6b031ep-4, -0x1.dfbdb39c30515p-59},
    {0x1.0d24400000000p+0, -0x1.27d1d56173380p-4, -0x1.ea42607f447a4p-58},
    {0x1.0c0a800000000p+0, -0x1.0f9b0aa0a6ecap-4, -0x1.022c861757a0bp-60},
    {0x1.0af3000000000p+0, -0x1.eef91aba429e0p-5, 0x1.dec40dac50e46p-59},
    {0x1.09ddc00000000p+0, -0x1.beed897667a79p-5, -0x1.8877a60699474p-59},
    {0x1.08cac00000000p+0, -0x1.8f143105da0b3p-5, 0x1.b561c6db8ac54p-59},
    {0x1.07ba000000000p+0, -0x1.5f6de23af4cf7p-5, -0x1.763fe6e768d3bp-61},
    {0x1.06ab600000000p+0, -0x1.2ff5cf561236fp-5, -0x1.be6c877971b8cp-60},
    {0x1.059ee00000000p+0, -0x1.00acba4e8a4c3p-5, -0x1.dafd282b1f6c3p-60},
    {0x1.0494a00000000p+0, -0x1.a3322351dbeacp-6, -0x1.b83a3a005b1bep-60},
    {0x1.038c600000000p+0, -0x1.4560919e9ccd5p-6, -0x1.387a906d2ddbfp-66},
    {0x1.0286400000000p+0, -0x1.cfe32b6199e97p-7, 0x1.ff036d92d7d7dp-61},
    {0x1.0182400000000p+0, -0x1.15cd79ac60bbbp-7, -0x1.ccc739c2e4cd4p-64},
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0},
}};
// 2^(j/64).
constexpr std::array<DoubleDouble, 64> kExp2Table = {{
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
}};
// ln 2 and log2(e) = 1/ln 2; log2(10) in three parts, the first two of 29 significant bits.
constexpr DoubleDouble kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr DoubleDouble kLog2E = {0x1.71547652b82fep+0, 0x1.777d0ffda0d24p-56};
constexpr std::array<double, 3> kLog2Ten = {0x1.a934f09000000p+1, 0x1.e68dc58000000p-29,
                                            -0x1.b6d40900b2502p-62};
// The fast path's Taylor coefficients: log2(1 + r) = sum of (-1)^(i+1) log2(e) r^i / i, i from 1;
// exp(s) = sum of s^i / i!, i from 0.
constexpr std::array<double, 8> kLog1pCoefficients = {
    0x1.71547652b82fep+0, -0x1.71547652b82fep-1, 0x1.ec709dc3a03fdp-2, -0x1.71547652b82fep-2,
    0x1.2776c50ef9bfep-2, -0x1.ec709dc3a03fdp-3, 0x1.a61762a7aded9p-3, -0x1.71547652b82fep-3};
constexpr std::array<double, 6> kExpCoefficients = {0x1.0000000000000p+0, 0x1.0000000000000p+0,
                                                    0x1.0000000000000p-1, 0x1.5555555555555p-3,
                                                    0x1.5555555555555p-5, 0x1.1111111111111p-7};

// ---- Rounding to single -----------------------------------------------------------------------

// A result beyond the largest single, which ends the run, stands as 2^128; one below the
// smallest normal single, which becomes 0, as 0.
constexpr double kOverflow = 0x1p128;
// The largest single plus half a unit in its last place: from here upwards a value rounds to
// infinity (ties to even, and the largest single is odd).
constexpr double kTopHalfway = 0x1.ffffffp127;
// The halfway point between the smallest normal single and the largest subnormal below it: a
// value under it rounds to a subnormal and so becomes 0.
constexpr double kBottomHalfway = 0x1.fffffep-127;

double flushed(double single) {
    return single < static_cast<double>(FLT_MIN) ? 0.0 : single;
}

// The single next to s (a single, or kOverflow) in the direction of `up`.
double neighbour(double s, bool up) {
    if (s == kOverflow) {
        return static_cast<double>(FLT_MAX);
    }
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(s));
    if (up) {
        return bits == std::bit_cast<std::uint32_t>(FLT_MAX)
                   ? kOverflow
                   : static_cast<double>(std::bit_cast<float>(bits + 1));
    }
    return bits == 0 ? -0x1p-149 : static_cast<double>(std::bit_cast<float>(bits - 1));
}

// Whether the last bit of the single s is 0 (2^128 counts as even, as infinity does).
bool isEven(double s) {
    return s == kOverflow || (std::bit_cast<std::uint32_t>(static_cast<float>(s)) & 1U) == 0;
}

// How the exact power P rounds to single, knowing only that P lies within err of hi + lo (lo
// at most half a unit in the last place of hi, and err tiny beside a unit of single).
struct Rounding {
    bool settled;
    double single;  // settled: the rounded value, flushed below the smallest normal
    // Not settled: the halfway point near hi + lo, the singles on either side of it, and the one
    // on the side of hi + lo.
    double halfway;
    double below;
    double above;
    double nearer;
};

Rounding decide(double hi, double lo, double err) {
    // s is hi rounded, so hi lies between the halfway points on either side of s, and P can
    // only be beyond one of them by err; both are exact in double (25 significant bits).
    const double s = hi >= kTopHalfway ? kOverflow : static_cast<double>(static_cast<float>(hi));
    const double down = neighbour(s, false);
    const double up = s == kOverflow ? kOverflow : neighbour(s, true);
    const double halfDown = (s + down) / 2.0;
    const double halfUp = s == kOverflow ? 2.0 * kOverflow : (s + up) / 2.0;
    // From the smallest normal single on, hi and either halfway point differ by less than a
    // factor of two, so their difference is exact and each distance is rounded once; twice err
    // covers that rounding. (Below, every value becomes 0 anyway.)
    const double pastUp = (hi - halfUp) + lo;
    const double pastDown = (hi - halfDown) + lo;
    const double margin = 2.0 * err;
    if (pastUp > margin) {
        return {true, flushed(up), 0.0, 0.0, 0.0, 0.0};
    }
    if (pastDown < -margin) {
        return {true, flushed(down), 0.0, 0.0, 0.0, 0.0};
    }
    if (pastUp < -margin && pastDown > margin) {
        return {true, flushed(s), 0.0, 0.0, 0.0, 0.0};
    }
    const bool nearUp = pastUp >= -margin;
    const double below = nearUp ? s : down;
    const double above = nearUp ? up : s;
    if (above < static_cast<double>(FLT_MIN)) {
        return {true, 0.0, 0.0, 0.0, 0.0, 0.0};  // either way below the smallest normal
    }
    const double halfway = nearUp ? halfUp : halfDown;
    const double nearer = (nearUp ? pastUp : pastDown) > 0.0 ? above : below;
    return {false, 0.0, halfway, below, above, nearer};
}

// The fast path's test: the single that every value within err of v rounds to, or nothing.
// Cheaper than decide, which it agrees with whenever it answers.
bool settleFast(double v, double err, double& single) {
    const double low = v - err;
    const double high = v + err;
    if (high < kBottomHalfway) {
        single = 0.0;
        return true;
    }
    if (low >= kTopHalfway) {
        single = kOverflow;
        return true;
    }
    if (high >= kTopHalfway) {
        return false;
    }
    const auto a = static_cast<float>(low);
    const auto b = static_cast<float>(high);
    single = flushed(static_cast<double>(a));
    return a == b;
}

// ---- The power --------------------------------------------------------------------------------
//
// x^y = 2^t with t = y log2(x), and 2^t = 2^(n/64) 2^g with n the integer nearest 64 t and
// |g| <= 1/128 (plus the error of t). The fast path works in double and is within 2^-43 of the
// power, relative (the bounds are given at each step below). When a halfway point between two
// singles lies within 2^-40 of its value, about one call in 2^15, the slow path does the same
// in double-double, within 2^-91, and decides with a margin of 2^-87; an exact halfway point
// is recognised and goes to the even single. Powers below 2^-152 and above 2^129 are decided
// from t alone. The full run of tools/verify_powers over every input of 10^e and x^-2.45f finds
// their exact powers no closer to a halfway point than 2^-54.6, so the slow path decides every
// one of them, and every one is correctly rounded.

constexpr double kFastError = 0x1p-40;
constexpr double kSlowError = 0x1p-88;
// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to an integer, to nearest even.
constexpr double kRoundingShift = 0x1.8p52;

double nearestInteger(double v) {
    return (v + kRoundingShift) - kRoundingShift;
}

// 2^k for an integer k of a normal double's range, exactly.
double twoTo(int k) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// x = 2^m u with u in [3/4, 3/2), and u = c (1 + r) for the centre c of u's interval, |r| < 2^-7
// (up to 2^-8 plus the rounding of 1/c, and [0, 2^-7) beside 1 where c = 1). u and 1/c have 24
// and 20 significant bits, so u/c - 1 is exact.
struct Reduced {
    int m;
    std::uint32_t j;
    double r;
};

Reduced reduce(float x) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    int m = static_cast<int>(bits >> 23) - 127;
    const std::uint32_t j = (bits >> 16) & 0x7fU;
    double u = static_cast<double>(std::bit_cast<float>((bits & 0x7fffffU) | 0x3f800000U));
    if (j >= 64) {
        u = u / 2.0;
        m = m + 1;
    }
    return {m, j, (u * kLogTable[j].reciprocal) - 1.0};
}

// log2(1 + r) in double: the Taylor polynomial of degree 8, truncated within 2^-59 relative,
// evaluated within 3 units of the last place.
double log2OnePlusFast(double r) {
    const auto& c = kLog1pCoefficients;
    double p = c[7];
    p = c[6] + (r * p);
    p = c[5] + (r * p);
    p = c[4] + (r * p);
    p = c[3] + (r * p);
    p = c[2] + (r * p);
    p = c[1] + (r * p);
    p = c[0] + (r * p);
    return r * p;
}

// log(1 + r) in double-double: the Taylor polynomial of degree 14, truncated within 2^-101
// relative.
DoubleDouble logOnePlusSlow(double r) {
    constexpr int kDegree = 14;
    DoubleDouble p = DoubleDouble{1.0, 0.0} / static_cast<double>(kDegree);
    for (int i = kDegree - 1; i >= 1; --i) {
        p = (DoubleDouble{1.0, 0.0} / static_cast<double>(i)) + (p * -r);
    }
    return p * r;
}

// 2^(a + b) in double, for |a + b| <= 152 and a - n/64 exact for the integer n nearest
// 64 (a + b); within 2^-50.8 of 2^(a + b) for exact a and b (table, polynomial truncated at
// 2^-54.7 and evaluated within 3 units, product).
double exp2Fast(double a, double b) {
    const double n = nearestInteger((a + b) * 64.0);
    const double g = (a - (n / 64.0)) + b;
    const double s = g * kLn2.hi;
    const auto& c = kExpCoefficients;
    double p = c[5];
    p = c[4] + (s * p);
    p = c[3] + (s * p);
    p = c[2] + (s * p);
    p = c[1] + (s * p);
    p = c[0] + (s * p);
    const auto k = static_cast<int>(n);
    return (kExp2Table[static_cast<std::size_t>(k & 63)].hi * p) * twoTo(k >> 6);
}

// 2^t in double-double, for |t| <= 152: exp(g ln 2) by its Taylor polynomial of degree 10,
// truncated within 2^-107 relative; within 2^-101 of 2^t for exact t. The slow t of power is
// within 2^-98 |t| (about fifty double-double operations), so its 2^t is within 2^-91.
DoubleDouble exp2Slow(DoubleDouble t) {
    const double n = nearestInteger(t.hi * 64.0);
    const DoubleDouble g = twoSum(t.hi - (n / 64.0), t.lo);
    const DoubleDouble s = g * kLn2;
    constexpr int kDegree = 10;
    DoubleDouble p{1.0, 0.0};
    for (int i = kDegree; i >= 1; --i) {
        p = DoubleDouble{1.0, 0.0} + ((s * p) / static_cast<double>(i));
    }
    const auto k = static_cast<int>(n);
    const DoubleDouble power = kExp2Table[static_cast<std::size_t>(k & 63)] * p;
    const double scale = twoTo(k >> 6);
    return {power.hi * scale, power.lo * scale};
}

// Whether x^y is exactly the halfway point h (25 significant bits, or the two halfway points
// at the ends of the normal singles). For x = a 2^E with a odd, x^y is a dyadic rational only
// for y = p/2^k, p odd, with a = c^(2^k) and E p a multiple of 2^k, and then it is c^p 2^(Ep/2^k);
// for it to have an odd part of 24 or 25 bits, c >= 3 needs c^(2^k) < 2^24 and c^p < 2^25, so
// 0 < y < 16 and k <= 3. A negative y makes x^y = h impossible, since h is no power of two.
bool isExactly(float x, float y, double h) {
    if (!(y > 0.0f && y < 16.0f)) {
        return false;
    }
    const double eighths = static_cast<double>(y) * 8.0;
    if (eighths != nearestInteger(eighths)) {
        return false;
    }
    auto p = static_cast<std::int64_t>(eighths);
    int k = 3;
    while (k > 0 && p % 2 == 0) {
        p = p / 2;
        k = k - 1;
    }
    const auto bits = std::bit_cast<std::uint32_t>(x);
    std::uint64_t a = (bits & 0x7fffffU) | 0x800000U;
    std::int64_t e = static_cast<std::int64_t>(bits >> 23) - 150;
    while (a % 2 == 0) {
        a = a / 2;
        e = e + 1;
    }
    for (int i = 0; i < k; ++i) {
        // Below 2^24 the square root of a square is exact.
        const auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(a)));
        if (root * root != a) {
            return false;
        }
        a = root;
    }
    const std::int64_t scaledExponent = e * p;
    if (scaledExponent % (std::int64_t{1} << k) != 0) {
        return false;
    }
    std::uint64_t odd = 1;
    for (std::int64_t i = 0; i < p; ++i) {
        odd = odd * a;
        if (odd >= (std::uint64_t{1} << 26)) {
            return false;
        }
    }
    const std::int64_t exponent = scaledExponent / (std::int64_t{1} << k);
    return exponent >= -200 && exponent <= 200
           && static_cast<double>(odd) * twoTo(static_cast<int>(exponent)) == h;
}

// The settled single of a slow-path result for x^y.
double settleSlow(DoubleDouble power, float x, float y) {
    const Rounding r = decide(power.hi, power.lo, power.hi * kSlowError);
    if (r.settled) {
        return r.single;
    }
    if (isExactly(x, y, r.halfway)) {
        return flushed(isEven(r.below) ? r.below : r.above);
    }
    // The side of the approximation: right unless the exact power lies within the slow path's
    // 2^-91 of the halfway point without being on it, which no input of 10^e or x^-2.45f comes
    // near (their closest is 2^-54.6).
    return flushed(r.nearer);
}

// x^y rounded to single: 0 below the smallest normal single, kOverflow beyond the largest; for
// x > 0 and y != 0.
double power(float x, float y) {
    const double yd = static_cast<double>(y);
    const Reduced red = reduce(x);
    const LogEntry& entry = kLogTable[red.j];
    // log2(x) = m + log2(c) + log2(1 + r), log2(u) within 2^-50.9 of its value (the table
    // entry, the polynomial and the sum each round once, and |log2(c)| <= 1.5 |log2(u)|). y m
    // is exact (24 + 8 bits); y log2(u) is within 2^-50.6 of its value, and at most 1.5 |t|
    // (|log2(u)| <= 0.59 and |m + log2(u)| >= 0.41 for m != 0), so t is within 2^-50 |t| and
    // 2^t within 2^-43.3 for |t| <= 152. a - n/64 is exact: n != 0 needs |y| >= 2^-15, so a is
    // a multiple of 2^-38 and |a - n/64| <= |b| + 2^-7 < 2^14.
    const double a = yd * red.m;
    const double b = yd * (entry.log2Hi + log2OnePlusFast(red.r));
    const double t = a + b;
    if (t > 129.0) {
        return kOverflow;
    }
    if (t < -152.0) {
        return 0.0;
    }
    const double v = exp2Fast(a, b);
    double single = 0.0;
    if (settleFast(v, v * kFastError, single)) {
        return single;
    }
    const DoubleDouble log2U =
        DoubleDouble{entry.log2Hi, entry.log2Lo} + (logOnePlusSlow(red.r) * kLog2E);
    const DoubleDouble slowT = (DoubleDouble{static_cast<double>(red.m), 0.0} + log2U) * yd;
    return settleSlow(exp2Slow(slowT), x, y);
}

// 10^e rounded to single, as power(10, e) but with t = e log2(10) from a three-part constant:
// e times each of the first two parts (29 bits each) is exact, so t is within 2^-80 and the
// fast path within 2^-50.8 (as exp2Fast); a - n/64 is exact as a is a multiple of 2^-59 once
// n != 0.
double power10(float e) {
    const double ed = static_cast<double>(e);
    const double a = ed * kLog2Ten[0];
    const double b = ed * kLog2Ten[1];
    const double t = a + b;
    if (t > 129.0) {
        return kOverflow;
    }
    if (t < -152.0) {
        return 0.0;
    }
    const double v = exp2Fast(a, b + (ed * kLog2Ten[2]));
    double single = 0.0;
    if (settleFast(v, v * kFastError, single)) {
        return single;
    }
    const DoubleDouble slowT = twoSum(a, b) + DoubleDouble{ed * kLog2Ten[2], 0.0};
    return settleSlow(exp2Slow(slowT), 10.0f, e);
}

Real toReal(double single) {
    if (single == kOverflow) {
        throw FatalError::math(MathError::overflow);
    }
    return Real(static_cast<float>(single));
}

}  // namespace

Real pow(Real base, Real exponent) {
    const float x = base.value();
    const float y = exponent.value();
    if (y == 0.0f) {
        return Real(1.0f);
    }
    if (x < 0.0f) {
        throw FatalError::math(MathError::negativeToRealPower);
    }
    if (x == 0.0f) {
        if (y < 0.0f) {
            throw FatalError::math(MathError::zeroToNegativePower);
        }
        return Real(0.0f);
    }
    return toReal(power(x, y));
}

Real pow10(Real exponent) {
    const float e = exponent.value();
    if (e == 0.0f) {
        return Real(1.0f);
    }
    return toReal(power10(e));
}

}  // namespace sepflash
