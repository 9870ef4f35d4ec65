/*
 * Declares tvnHigh for top.cpp without pulling in the low header.
 */
#pragma once

int tvnHigh();
