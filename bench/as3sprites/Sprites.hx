import flash.display.Sprite;
import flash.events.Event;

// A thousand small sprites, each drawn once and moved every frame.
class Sprites extends Sprite {
    var balls:Array<Sprite> = [];
    var speeds:Array<Float> = [];

    public function new() {
        super();
        for (i in 0...1000) {
            var s = new Sprite();
            s.graphics.beginFill(0x3366CC + i * 37);
            s.graphics.drawCircle(0, 0, 4 + i % 5);
            s.graphics.endFill();
            s.x = (i * 53) % 550;
            s.y = (i * 97) % 400;
            addChild(s);
            balls.push(s);
            speeds.push(1 + i % 7);
        }
        addEventListener(Event.ENTER_FRAME, step);
    }

    function step(e:Event) {
        for (i in 0...balls.length) {
            var s = balls[i];
            s.x = (s.x + speeds[i]) % 550;
            s.y = (s.y + speeds[i] * 0.5) % 400;
            s.rotation += 3;
        }
    }

    static function main() {
        flash.Lib.current.addChild(new Sprites());
    }
}
