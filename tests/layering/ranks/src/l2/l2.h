/*
 * Makes tvnL2 callable from another folder, as high_digit.cpp does.
 */
#pragma once

int tvnL2();
