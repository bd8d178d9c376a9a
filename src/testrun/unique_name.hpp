#pragma once
// A name of its own for each object a face macro declares in a scope, so that two uses on
// one line or in one block never clash.

/// `prefix` joined to a token that differs at each use (`__LINE__`, `__COUNTER__`); the
/// second step lets the token expand before it is joined.
#define TESTRUN_DETAIL_JOIN2(a, b) a##b
#define TESTRUN_DETAIL_JOIN(a, b) TESTRUN_DETAIL_JOIN2(a, b)
