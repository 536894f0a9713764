// Bitmaps on the display list: a BitmapData shown by a Bitmap (moved,
// scaled, faded), pixels that change after they are shown (also under
// cacheAsBitmap, whose kept picture must follow them), and a BitmapData
// class linked to a library image.
import flash.display.Bitmap;
import flash.display.BitmapData;
import flash.display.Sprite;
import flash.events.Event;
import flash.geom.Rectangle;

@:bitmap("green4.png") class Green extends BitmapData {}

class Bitmaps extends Sprite {
    var changing:BitmapData;
    var frames = 0;

    static function main() {
        flash.Lib.current.addChild(new Bitmaps());
    }

    public function new() {
        super();
        var red = new Bitmap(new BitmapData(20, 20, false, 0xFF0000));
        red.x = 10;
        red.y = 10;
        red.scaleX = 2;
        addChild(red);

        var faded = new Bitmap(new BitmapData(20, 20, false, 0x0000FF));
        faded.x = 100;
        faded.y = 10;
        faded.alpha = 0.5;
        addChild(faded);

        changing = new BitmapData(20, 20, true, 0xFF000000);
        var cached = new Bitmap(changing);
        cached.x = 10;
        cached.y = 50;
        cached.cacheAsBitmap = true;
        addChild(cached);

        var library = new Green(0, 0);
        trace(library.width + "x" + library.height + " " + StringTools.hex(library.getPixel32(1, 1), 8));
        var image = new Bitmap(library);
        image.x = 100;
        image.y = 50;
        image.scaleX = image.scaleY = 5;
        addChild(image);
        trace(image.width + " " + image.height);
        // The pixels are hit over their rectangle: a click on them reaches
        // the sprite that holds them.
        addEventListener(flash.events.MouseEvent.CLICK, function(e:flash.events.MouseEvent) {
            trace("click " + e.stageX + "," + e.stageY);
        });

        addEventListener(Event.ENTER_FRAME, function(_) {
            frames++;
            if (frames == 1)
                changing.fillRect(new Rectangle(0, 0, 20, 20), 0xFFFFFF00);
        });
    }
}
