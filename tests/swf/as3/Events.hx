import flash.display.Sprite;
import flash.display.Shape;
import flash.display.DisplayObject;
import flash.events.Event;

// Event phases, priorities and removal along a small display list, and
// the child list's index operations.
class Events extends Sprite {
    public function new() {
        super();
        var outer = new Sprite();
        outer.name = "outer";
        var inner = new Sprite();
        inner.name = "inner";
        outer.addChild(inner);
        addChild(outer);
        var log = function(tag:String) {
            return function(e:Event) {
                var target:DisplayObject = cast e.target;
                var current:DisplayObject = cast e.currentTarget;
                trace(tag + " " + e.eventPhase + " " + target.name + " " + current.name);
            };
        };
        outer.addEventListener("ping", log("outer-capture"), true);
        outer.addEventListener("ping", log("outer-bubble"));
        inner.addEventListener("ping", log("inner-low"), false, -5);
        inner.addEventListener("ping", log("inner-high"), false, 5);
        var once = log("removed");
        inner.addEventListener("ping", once);
        inner.removeEventListener("ping", once);
        trace("has " + inner.hasEventListener("ping") + " " + outer.hasEventListener("pong"));
        inner.dispatchEvent(new Event("ping", true));
        trace("no bubbles");
        inner.dispatchEvent(new Event("ping", false));
        outer.addEventListener("stop", function(e:Event) { trace("stopped at outer"); });
        inner.addEventListener("stop", function(e:Event) { e.stopPropagation(); trace("stop at inner"); });
        inner.dispatchEvent(new Event("stop", true));

        var list = new Sprite();
        for (n in ["a", "b", "c"]) {
            var s = new Shape();
            s.name = n;
            list.addChild(s);
        }
        var d = new Shape();
        d.name = "d";
        list.addChildAt(d, 1);
        trace(names(list));
        list.setChildIndex(d, 3);
        trace(names(list));
        list.removeChildAt(0);
        trace(names(list) + " " + list.numChildren + " " + list.getChildIndex(d));
        trace(list.getChildByName("c") == list.getChildAt(1));
        trace(list.contains(d) + " " + list.contains(inner) + " " + (d.parent == list));
        list.swapChildrenAt(0, 2);
        trace(names(list));
        // Moving a child within its container tells nobody; taking it out does.
        var told = [];
        list.addEventListener("added", function(e:Event) { told.push("added " + e.target.name); });
        list.addEventListener("removed", function(e:Event) { told.push("removed " + e.target.name); });
        list.setChildIndex(d, 0);
        list.swapChildrenAt(0, 1);
        list.addChild(d);
        trace(names(list));
        list.removeChild(d);
        trace(names(list) + " " + told.join(","));
        try {
            list.addChild(list);
        } catch (e:flash.errors.Error) {
            trace("error " + e.errorID);
        }
        try {
            list.getChildAt(7);
        } catch (e:flash.errors.Error) {
            trace("error " + e.errorID);
        }
        var s = new Sprite();
        s.graphics.beginFill(0xFF0000);
        s.graphics.drawRect(0, 0, 40, 20);
        s.x = 10;
        s.scaleX = 2;
        s.rotation = 90;
        trace(s.width + " " + s.height + " " + s.scaleX + " " + s.rotation);
    }

    static function names(c:Sprite):String {
        var out = [];
        for (i in 0...c.numChildren)
            out.push(c.getChildAt(i).name);
        return out.join(",");
    }

    static function main() {
        flash.Lib.current.addChild(new Events());
    }
}
