// Temporary: the CRC-16 entry points until archiver/crc.h is on main.
#pragma once
#include <cstdint>
extern uint16_t crc_table[256];
void make_crc_table();
uint16_t crc16_update(uint16_t crc, uint16_t count, const unsigned char* buffer);
