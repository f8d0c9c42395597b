#pragma once

#include <QString>

#include "platform/text/Currency.h"

// Money amounts written in Chinese capital numerals with place units, for the
// value types vtChineseShortCurr and vtChineseLongCurr. Only the first two
// decimals count (the third and fourth are cut, not rounded).
//
// The short form drops zero places the way a cheque is written ("壹仟零壹元整");
// the long form writes every place with its unit ("壹仟零佰零拾壹元零角零分").
// A negative amount is "负" followed by the form of its absolute value.
QString CurrencyToChineseShort(Currency amount);
QString CurrencyToChineseLong(Currency amount);
