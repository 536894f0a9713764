import flash.display.BitmapData;
import flash.display.Sprite;
import flash.events.TimerEvent;
import flash.geom.Matrix;
import flash.geom.Point;
import flash.geom.Rectangle;
import flash.media.SoundTransform;
import flash.text.TextField;
import flash.utils.Timer;

// The player's API beyond events: geometry, transforms between display
// objects, bitmap pixels, sound transforms, text field boxes and a timer
// that runs on the player's frame clock.
class Api extends Sprite {
    public function new() {
        super();
        var r = new Rectangle(10, 10, 20, 20);
        trace(r.intersection(new Rectangle(20, 0, 40, 15)) + " " + r.union(new Rectangle(0, 0, 5, 5)));
        var m = new Matrix();
        m.scale(2, 3);
        m.translate(5, 7);
        trace(m.transformPoint(new Point(1, 1)) + " " + m);
        m.invert();
        trace(m.transformPoint(new Point(7, 10)));

        var outer = new Sprite();
        outer.x = 100;
        outer.scaleX = 2;
        var inner = new Sprite();
        inner.y = 10;
        inner.graphics.beginFill(0xFF0000);
        inner.graphics.drawRect(0, 0, 10, 5);
        outer.addChild(inner);
        addChild(outer);
        trace(inner.localToGlobal(new Point(1, 1)) + " " + inner.getBounds(this));
        inner.rotation = Math.NaN;
        inner.scaleX = 3;
        trace(inner.rotation + " " + inner.transform.matrix);

        var bitmap = new BitmapData(4, 4, true, 0x88FEBABE);
        bitmap.fillRect(new Rectangle(0.6, 0.5, 1.8, 1), 0xFF00FF00);
        trace(StringTools.hex(bitmap.getPixel32(0, 0)) + " " + StringTools.hex(bitmap.getPixel32(1, 0))
            + " " + StringTools.hex(bitmap.getPixel32(3, 0)) + " " + bitmap.getPixels(bitmap.rect).length);

        var sound = new SoundTransform(1, 0.5);
        outer.soundTransform = new SoundTransform(0.999, 0);
        trace(sound.pan + " " + outer.soundTransform.volume);

        var field = new TextField();
        field.width = 150;
        trace(field.width + " " + field.scaleX);

        var ticks = 0;
        var timer = new Timer(100, 2);
        timer.addEventListener(TimerEvent.TIMER, function(e:TimerEvent) { ticks++; trace("tick " + ticks); });
        timer.addEventListener(TimerEvent.TIMER_COMPLETE, function(e:TimerEvent) { trace("done"); });
        timer.start();
    }

    static function main() {
        flash.Lib.current.addChild(new Api());
    }
}
