#pragma once
// The renderer's alpha maps (0 transparent, 255 opaque). s_AlphaMap is one 14 x 14 round stamp;
// s_AlphaMap2 and s_AlphaMap3 are 70 x 70 grids of 10 x 10 stamps of 7 x 7, discs of radius 2
// and 3 moved right by fx / 10 and down by fy / 10 of a pixel: the stamp (fx, fy) starts at byte
// 7 fy x 70 + 7 fx, its rows 70 bytes apart. The grids are written at build time by stampgen/.
extern const unsigned char s_AlphaMap[14 * 14];
extern const unsigned char s_AlphaMap2[70 * 70];
extern const unsigned char s_AlphaMap3[70 * 70];
