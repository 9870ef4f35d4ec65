/*
 * Includes nothing itself, while sources in high and top include it.
 */
#pragma once

int tvnLow();
