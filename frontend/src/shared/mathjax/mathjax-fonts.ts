// Every dynamic range of the SVG font, bundled, so no glyph is ever fetched at run time.
// Each file registers its glyphs with the font loaded before this module.
import.meta.glob("/node_modules/@mathjax/mathjax-newcm-font/svg/dynamic/*.js", { eager: true });
