/*
 * Checks the text of a runtime error report and the code locations printed in it. errorReport
 * joins the message for a code with the module name and a segment and offset address, in code page
 * bytes. The later tests check that a location depends on the place of the call, also when it
 * travels inside a thrown error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <source_location>
#include <string>

#include "runtime/code_page.hpp"
#include "runtime/messages.hpp"
#include "runtime/termination.hpp"

namespace trazolin {
namespace {

constexpr CodeLocation someCall{0x1A2B, 0x0C3D};

TEST(ErrorReport, RefusedRequestNamesModuleAndAddress) {
    const std::string report = errorReport(5, someCall);
    EXPECT_EQ(report,
              "\r\nAppel de fonction interdit dans module TRAZOLIN \x85 l'adresse 1A2B:0C3D\r\n");
    EXPECT_EQ(cp437ToUtf8(report),
              "\r\nAppel de fonction interdit dans module TRAZOLIN à l'adresse 1A2B:0C3D\r\n");
}

// Short values are padded with zeros: 0xAB and 1 print as 00AB:0001.
TEST(ErrorReport, AddressIsFourAndFourUppercaseDigits) {
    EXPECT_EQ(cp437ToUtf8(errorReport(11, {0x00AB, 0x0001})),
              "\r\nDivision par zéro dans module TRAZOLIN à l'adresse 00AB:0001\r\n");
    EXPECT_EQ(cp437ToUtf8(errorReport(6, {0xFFFF, 0x0000})),
              "\r\nDépassement de capacité dans module TRAZOLIN à l'adresse FFFF:0000\r\n");
}

TEST(ErrorReport, NumberWithoutARecordIsUnprintable) {
    EXPECT_EQ(cp437ToUtf8(errorReport(200, someCall)),
              "\r\nErreur non imprimable dans module TRAZOLIN à l'adresse 1A2B:0C3D\r\n");
}


// A default argument is evaluated where the function is called, so where describes the caller's
// line and not this one.
CodeLocation locationOfCaller(std::source_location where = std::source_location::current()) {
    return codeLocation(where);
}

TEST(CodeLocations, StableForOneCallSiteDistinctForTwo) {
    CodeLocation seen[2];
    // The loop runs a single call site twice, so both locations must match; the two separate calls
    // below must differ.
    for (CodeLocation& location : seen) location = locationOfCaller();
    EXPECT_EQ(seen[0], seen[1]);

    const CodeLocation first = locationOfCaller();
    const CodeLocation second = locationOfCaller();
    EXPECT_NE(first, second);
    EXPECT_NE(first, seen[0]);
}

TEST(CodeLocations, RaisedErrorCarriesItsCallSite) {
    CodeLocation raised[2];
    for (CodeLocation& location : raised) {
        try {
            raiseRuntimeError(5);
        } catch (const RuntimeErrorRaised& error) {
            EXPECT_EQ(error.code, 5);
            location = error.location;
        }
    }
    EXPECT_EQ(raised[0], raised[1]);
    try {
        // Same code as in the loop, but raised from another place, so only the location can
        // differ.
        raiseRuntimeError(5);
    } catch (const RuntimeErrorRaised& error) {
        EXPECT_NE(error.location, raised[0]);
    }
}

} // namespace
} // namespace trazolin
