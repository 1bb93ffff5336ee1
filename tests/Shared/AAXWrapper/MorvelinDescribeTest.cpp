// `morvelin-host describe` on the product's bundle: the description and every host parameter
// with its class, steps and display as the engine reports them.
#ifdef MORVELIN_PRODUCT_BUNDLE
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// Runs the host program's describe command once in a shell and checks the text it prints by
// searching for exact pieces of it. Standard output and standard error go to separate files, so
// diagnostics can't mix with the text being matched and are shown if the command fails. A non-zero
// exit is recorded as a failure, but the output is still returned and searched. Exact lines prove
// that an entry is present, while counts prove that nothing is repeated or left over.
std::string describeProduct() {
    fs::path dir = tqtest::makeTempDir("describe");
    std::string cmd = std::string("'") + MORVELIN_HOST_PROGRAM + "' describe '" + MORVELIN_PRODUCT_BUNDLE + "' >'" +
                      (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << tqtest::readFile(dir / "err");
    return tqtest::readFile(dir / "out");
}

// Steps on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(MorvelinDescribe, ListsTheEffectItsComponentsAndEveryParameter) {
    const std::string out = describeProduct();
    // Spacing is part of each match, and the closing newline stops a longer value from passing.
    // The last two literals have no comma between them and join into one line.
    for (const char* line : {
             "effects: 1\n",
             "effect 1: Morvelin\n",
             "  manufacturer id: 'TeQu'\n",
             "  product id: 'TQPE'\n",
             "  category: 0x2000\n",
             "  components: 2\n",
             "  component 1: 'HMRF' in mono out mono\n",
             "  component 2: 'HSRF' in stereo out stereo\n",
             "  parameters: 90\n",
             "    \"MasterBypassID\" \"Master Bypass\" class bool  type discrete  steps 2  default 0.000000"
             "  value 0.000000  display \"Off\"\n",
         }) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    EXPECT_EQ(count(out, "    MIDI node: field 4, input, \"Morvelin\", channels 0x1\n"), 2u);

    // Names, kinds and defaults of the parameter table; levels show per cent with two decimals,
    // switches "On" from 0.5 up.
    const char* const level = " class float  type continuous  steps 2147483647  default ";
    const char* const toggle = " class bool  type discrete  steps 2  default ";
    const struct {
        const char* id;
        const char* name;
        const char* kind;
        const char* value;
        const char* display;
    } params[] = {
        {"0", "Dry Wet", level, "1.000000", "100.00%"},          {"1", "FX Level", level, "0.700000", "70.00%"},
        {"6", "Grain Size", level, "0.434900", "43.49%"},        {"56", "Del Rate", level, "0.494900", "49.49%"},
        {"60", "DW Env Delay", level, "0.389900", "38.99%"},     {"62", "Fx Level Env", toggle, "1.000000", "On"},
        {"68", "Rec Trig Divide  ", level, "0.000000", "0.00%"}, {"75", "Harv GrainSz OnO ", toggle, "0.000000", "Off"},
        {"87", "Harv Y", level, "0.428000", "42.80%"},
    };
    for (const auto& p : params) {
        std::ostringstream line;
        // The same text is expected as default and as current value, so the described parameters
        // must still be at their defaults.
        line << "    \"" << p.id << "\" \"" << p.name << "\"" << p.kind << p.value << "  value " << p.value
             << "  display \"" << p.display << "\"\n";
        EXPECT_NE(out.find(line.str()), std::string::npos) << line.str() << "\n" << out;
    }

    // Every host parameter once, none named "empty"; 34 switches besides the master bypass.
    for (int i = 0; i < 89; ++i)
        EXPECT_EQ(count(out, "    \"" + std::to_string(i) + "\" \""), 1u) << i;
    EXPECT_EQ(count(out, "\"empty\""), 0u);
    EXPECT_EQ(count(out, toggle), 35u);
    // With 35 switches and 55 levels the two kinds add up to the 90 parameters listed, so a
    // parameter of another kind would upset one of the counts.
    EXPECT_EQ(count(out, level), 89u - 34u);
}

#endif
