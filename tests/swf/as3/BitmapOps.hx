// BitmapData's pixel operations: threshold, copyPixels with an alpha bitmap
// and mergeAlpha, noise, copyPixelsToByteArray, draw with blend modes and
// pixelDissolve, each traced as the pixels it leaves.
import flash.display.Bitmap;
import flash.display.BitmapData;
import flash.geom.ColorTransform;
import flash.geom.Matrix;
import flash.geom.Point;
import flash.geom.Rectangle;
import flash.utils.ByteArray;

class BitmapOps {
    static function hex(b:BitmapData, x:Int, y:Int):String {
        return StringTools.hex(b.getPixel32(x, y), 8);
    }

    static function main() {
        // threshold: two of four pixels pass "<" on the red channel.
        var source = new BitmapData(2, 2, true, 0xFF100000);
        source.setPixel32(1, 0, 0xFFF00000);
        source.setPixel32(1, 1, 0xFFF00000);
        var target = new BitmapData(2, 2, true, 0);
        var passed = target.threshold(source, source.rect, new Point(0, 0), "<", 0x00800000, 0xFF0000FF, 0x00FF0000, true);
        trace(passed + " " + hex(target, 0, 0) + " " + hex(target, 1, 0));
        try {
            target.threshold(source, source.rect, new Point(0, 0), "~", 0, 0, 0, false);
        } catch (e:flash.errors.Error) {
            trace("error " + e.errorID);
        }

        // copyPixels: a transparent source over what is there, and scaled by
        // an alpha bitmap; without mergeAlpha it replaces.
        var dest = new BitmapData(3, 1, true, 0xFF0000FF);
        var half = new BitmapData(1, 1, true, 0x80FF0000);
        dest.copyPixels(half, half.rect, new Point(0, 0), null, null, true);
        var alpha = new BitmapData(1, 1, true, 0x00000000);
        dest.copyPixels(half, half.rect, new Point(1, 0), alpha, new Point(0, 0), true);
        dest.copyPixels(half, half.rect, new Point(2, 0), null, null, false);
        trace(hex(dest, 0, 0) + " " + hex(dest, 1, 0) + " " + hex(dest, 2, 0));

        // noise: the same seed gives the same pixels; grey noise has equal
        // channels.
        var a = new BitmapData(4, 1, false, 0);
        var b = new BitmapData(4, 1, false, 0);
        a.noise(7);
        b.noise(7);
        var grey = new BitmapData(1, 1, false, 0);
        grey.noise(3, 0, 255, 7, true);
        var g = grey.getPixel(0, 0);
        trace((hex(a, 3, 0) == hex(b, 3, 0)) + " " + ((g >> 16) == (g & 0xFF)));

        // copyPixelsToByteArray writes from the position on and grows.
        var bytes = new ByteArray();
        bytes.writeByte(1);
        dest.copyPixelsToByteArray(new Rectangle(0, 0, 2, 1), bytes);
        trace(bytes.length + " " + bytes.position);

        // draw: moved by a matrix, colour transformed, clipped; "alpha"
        // from a Bitmap keeps the target's colour at the source's alpha.
        var canvas = new BitmapData(4, 1, false, 0x000000);
        var white = new BitmapData(1, 1, false, 0xFFFFFF);
        canvas.draw(white, new Matrix(1, 0, 0, 1, 2, 0), new ColorTransform(1, 0, 0));
        canvas.draw(white, new Matrix(4, 0, 0, 1, 0, 0), null, null, new Rectangle(0, 0, 1, 1));
        trace(hex(canvas, 0, 0) + " " + hex(canvas, 1, 0) + " " + hex(canvas, 2, 0));
        var layer = new BitmapData(1, 1, true, 0xFF00FF00);
        layer.draw(new Bitmap(new BitmapData(1, 1, true, 0x00000000)), null, null, cast "alpha");
        var diff = new BitmapData(1, 1, false, 0x808080);
        diff.draw(new BitmapData(1, 1, false, 0xFF8000), null, null, cast "difference");
        trace(hex(layer, 0, 0) + " " + hex(diff, 0, 0));

        // pixelDissolve: three distinct pixels of four take the fill colour.
        var dissolving = new BitmapData(2, 2, false, 0x000000);
        dissolving.pixelDissolve(dissolving, dissolving.rect, new Point(0, 0), 5, 3, 0xFFFFFFFF);
        var filled = 0;
        for (i in 0...4)
            if (dissolving.getPixel(i % 2, Std.int(i / 2)) == 0xFFFFFF)
                filled++;
        trace("dissolved " + filled);
    }
}
