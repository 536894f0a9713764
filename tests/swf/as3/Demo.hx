import flash.display.Sprite;
import flash.display.Shape;
import flash.events.Event;
import flash.events.MouseEvent;
import flash.events.KeyboardEvent;
import flash.net.SharedObject;
import flash.text.TextField;

// A document class that draws, turns a bar every frame, counts clicks on
// its box (kept in a shared object) and moves a marker with the arrow keys.

class Demo extends Sprite {
    var box:Sprite;
    var spinner:Shape;
    var clicks:Int;
    var saved:SharedObject;
    var marker:Shape;
    var label:TextField;

    public function new() {
        super();
        saved = SharedObject.getLocal("as3demo");
        clicks = saved.data.clicks == null ? 0 : saved.data.clicks;
        if (saved.data.list != null)
            trace("kept " + saved.data.name + " " + saved.data.list.length + " " + saved.data.list[1] + " " + saved.data.list[2] + " " + saved.data.list[5].a);
        box = new Sprite();
        box.x = 60; box.y = 60;
        addChild(box);
        spinner = new Shape();
        spinner.graphics.beginFill(0x3366CC);
        spinner.graphics.drawRect(-40, -10, 80, 20);
        spinner.graphics.endFill();
        spinner.x = 400; spinner.y = 100;
        addChild(spinner);
        marker = new Shape();
        marker.x = 300; marker.y = 250;
        addChild(marker);
        label = new TextField();
        label.x = 60; label.y = 180;
        label.width = 200; label.height = 20;
        label.scaleX = 1.5; label.scaleY = 1.5;
        addChild(label);
        redraw();
        box.addEventListener(MouseEvent.CLICK, onClick);
        addEventListener(Event.ENTER_FRAME, onFrame);
        addEventListener(Event.ADDED_TO_STAGE, onStage);
        trace("started with " + clicks + " clicks");
    }

    function onStage(e:Event) {
        stage.addEventListener(KeyboardEvent.KEY_DOWN, onKey);
        trace("on stage " + stage.stageWidth + "x" + stage.stageHeight);
    }

    function redraw() {
        label.text = "clicks: " + clicks;
        var g = box.graphics;
        g.clear();
        g.lineStyle(3, 0x000000);
        g.beginFill(clicks % 2 == 0 ? 0xCC3333 : 0x33AA33);
        g.drawRoundRect(0, 0, 160, 100, 30);
        g.endFill();
        // One white dot per click saved so far.
        for (i in 0...clicks) {
            g.beginFill(0xFFFFFF);
            g.drawCircle(20 + (i % 7) * 20, 80, 6);
            g.endFill();
        }
    }

    function onFrame(e:Event) {
        spinner.rotation += 5;
    }

    function onClick(e:MouseEvent) {
        clicks++;
        saved.data.clicks = clicks;
        saved.data.name = "velmora";
        saved.data.list = [1, 2.5, "x", true, null, {a: -70000}];
        saved.flush();
        trace("click " + clicks);
        redraw();
    }

    function onKey(e:KeyboardEvent) {
        // keyCode is unsigned: signed arithmetic wants an Int.
        var code:Int = e.keyCode;
        trace("key " + code);
        var g = marker.graphics;
        g.clear();
        g.beginFill(0xFF9900);
        g.drawEllipse(-20 - (code % 10) * 5, -15, 40 + (code % 10) * 10, 30);
        g.endFill();
        if (code == 37) marker.x -= 20;
        if (code == 39) marker.x += 20;
    }

    static function main() {
        flash.Lib.current.addChild(new Demo());
    }
}
