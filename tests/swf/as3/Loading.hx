import flash.display.Bitmap;
import flash.display.Loader;
import flash.display.Sprite;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.SecurityErrorEvent;
import flash.net.URLRequest;
import flash.utils.ByteArray;

// Loader: an image beside the movie loads and shows; the same image outside
// the movie's folder, a network address and bytes of no known type fail
// with the events the reference sends.
class Loading extends Sprite {
    public function new() {
        super();
        load("pic.png");
        load("../outside.png");
        load("http://127.0.0.1:9/pic.png");
        var junk = new ByteArray();
        junk.writeUTFBytes("not an image");
        watch("junk", new Loader()).loadBytes(junk);
    }

    function load(url:String) {
        watch(url, new Loader()).load(new URLRequest(url));
    }

    function watch(name:String, loader:Loader):Loader {
        addChild(loader);
        var info = loader.contentLoaderInfo;
        info.addEventListener(Event.COMPLETE, function(e:Event) {
            var bitmap:Bitmap = cast loader.content;
            trace(name + " complete " + info.contentType + " " + info.width + "x" + info.height + " "
                + bitmap.bitmapData.getPixel32(0, 0) + " " + loader.numChildren + " " + (info.url.indexOf("file://") == 0));
        });
        info.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) {
            trace(name + " ioError " + e.text.substr(0, 11) + " " + (loader.content == null));
        });
        info.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e:SecurityErrorEvent) {
            trace(name + " securityError " + e.text.substr(0, 11));
        });
        return loader;
    }

    static function main() {
        flash.Lib.current.addChild(new Loading());
    }
}
