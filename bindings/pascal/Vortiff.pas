{ Vortiff for Delphi and Free Pascal: the library's three functions, its
  records and constants, and a small safe layer over them.

    Bitmap := VortiffRead('scan.tif');                        whole image
    Bitmap := VortiffRead('scan.tif', 4);                     every 4th row and column
    Bitmap := VortiffReadWindow('scan.tif', 100, 50, 499, 349);
    Bands := TVortiffBandReader.Create('huge.tif', 1 shl 20, True);
    try
      while Bands.Next(Band) do ...                           bottom up, 1 MiB at a time
    finally
      Bands.Free;                                             ends an unfinished band read
    end;
    VortiffStore('copy.tif', Bitmap, True);                   LZW

  Every failure raises EVortiff, which carries the library's status by name
  and number. The library keeps module-wide state: one call at a time in a
  process, never from inside the progress callback. Windows: Vortiff.dll
  (32-bit for 32-bit programs); Linux: libvortiff.so on the loader's path. }
unit Vortiff;

{$IFDEF FPC}
  {$MODE DELPHI}
{$ENDIF}

interface

uses
  SysUtils;

const
{$IFDEF MSWINDOWS}
  VortiffLibrary = 'Vortiff.dll';
{$ELSE}
  {$IFDEF FPC}
  VortiffLibrary = 'vortiff';  { linked as -lvortiff }
  {$ELSE}
  VortiffLibrary = 'libvortiff.so';
  {$ENDIF}
{$ENDIF}

  { Status codes: the result of ReadTIFF and StoreTIFF. A new code is one
    constant here and one line of StatusNames below. }
  StatusOk = 0;
  StatusFieldConflict = 1;
  StatusShortTransfer = 2;
  StatusNoMemory = 3;
  StatusUnsupported = 4;
  StatusMalformed = 5;
  StatusDataExhausted = 6;
  StatusBadCodeStream = 7;
  StatusOpenFailed = 10;
  StatusBadReduction = 11;
  StatusWrongSequence = 12;
  StatusModeRefused = 13;
  StatusBufferTooSmall = 14;
  StatusPartMismatch = 15;
  StatusBadStoreMode = 16;
  StatusGroup3Fax = 17;
  StatusGroup4Fax = 18;
  StatusPredictorReduced = 19;
  StatusImageTooLarge = 20;
  StatusCancelled = 30;
  StatusMoreToCome = 100;
  StatusCloseRequest = 200; { internal: a call with a nil Header returns 0 }

  { ReadTIFF modes. }
  ModeQuery = 0;
  ModeTopDown = 1;
  ModeBottomUp = 2;
  ModeNextBand = 3;
  ModeWindow = 4;

  { StoreTIFF modes: compression, and whether more parts follow. }
  StoreUncompressed = 0;
  StoreLzw = 1;
  StoreUncompressedMoreParts = 100;
  StoreLzwMoreParts = 101;

  { The header and the largest colour table (256 entries). }
  VortiffHeaderBufferSize = 40 + 256 * 4;

type
  TVortiffStatusName = record
    Code: Cardinal;
    Name: string;
  end;

const
  StatusNames: array[0..21] of TVortiffStatusName = (
    (Code: StatusOk; Name: 'StatusOk'),
    (Code: StatusFieldConflict; Name: 'StatusFieldConflict'),
    (Code: StatusShortTransfer; Name: 'StatusShortTransfer'),
    (Code: StatusNoMemory; Name: 'StatusNoMemory'),
    (Code: StatusUnsupported; Name: 'StatusUnsupported'),
    (Code: StatusMalformed; Name: 'StatusMalformed'),
    (Code: StatusDataExhausted; Name: 'StatusDataExhausted'),
    (Code: StatusBadCodeStream; Name: 'StatusBadCodeStream'),
    (Code: StatusOpenFailed; Name: 'StatusOpenFailed'),
    (Code: StatusBadReduction; Name: 'StatusBadReduction'),
    (Code: StatusWrongSequence; Name: 'StatusWrongSequence'),
    (Code: StatusModeRefused; Name: 'StatusModeRefused'),
    (Code: StatusBufferTooSmall; Name: 'StatusBufferTooSmall'),
    (Code: StatusPartMismatch; Name: 'StatusPartMismatch'),
    (Code: StatusBadStoreMode; Name: 'StatusBadStoreMode'),
    (Code: StatusGroup3Fax; Name: 'StatusGroup3Fax'),
    (Code: StatusGroup4Fax; Name: 'StatusGroup4Fax'),
    (Code: StatusPredictorReduced; Name: 'StatusPredictorReduced'),
    (Code: StatusImageTooLarge; Name: 'StatusImageTooLarge'),
    (Code: StatusCancelled; Name: 'StatusCancelled'),
    (Code: StatusMoreToCome; Name: 'StatusMoreToCome'),
    (Code: StatusCloseRequest; Name: 'StatusCloseRequest'));

  ModeNames: array[0..4] of TVortiffStatusName = (
    (Code: ModeQuery; Name: 'ModeQuery'),
    (Code: ModeTopDown; Name: 'ModeTopDown'),
    (Code: ModeBottomUp; Name: 'ModeBottomUp'),
    (Code: ModeNextBand; Name: 'ModeNextBand'),
    (Code: ModeWindow; Name: 'ModeWindow'));

type
  TTIFFDotRange = packed record
    Low: Word;   { component value of a 0 % dot }
    High: Word;  { component value of a 100 % dot }
  end;

  { 20 bytes: filled by ReadTIFF, passed by value (five slots) to StoreTIFF. }
  TTIFFExtraInfo = packed record
    Separated: Byte;  { 1 for a four-ink (CMYK) image }
    Reserved: Byte;
    DotRange: array[0..3] of TTIFFDotRange;
    Predictor: Word;  { 1 none, 2 horizontal differencing (never undone by the reader) }
  end;
  PTIFFExtraInfo = ^TTIFFExtraInfo;

  { The 40-byte Windows BITMAPINFOHEADER. }
  TVortiffBitmapInfoHeader = packed record
    biSize: Cardinal;
    biWidth: LongInt;
    biHeight: LongInt;
    biPlanes: Word;
    biBitCount: Word;
    biCompression: Cardinal;
    biSizeImage: Cardinal;
    biXPelsPerMeter: LongInt;
    biYPelsPerMeter: LongInt;
    biClrUsed: Cardinal;
    biClrImportant: Cardinal;
  end;

  TVortiffRgbQuad = packed record
    rgbBlue: Byte;
    rgbGreen: Byte;
    rgbRed: Byte;
    rgbReserved: Byte;
  end;

  { The host's progress callback: the share done; return 0 to stop (StatusCancelled). }
  TProgressCallback = function(Fraction: Single): Byte; stdcall;

  { The three functions' types, which the declarations below must match. }
  TReadTIFF = function(FileName: PAnsiChar; Mode: Cardinal; Reduction: LongInt; var BufferSize: LongInt;
    var ExtraInfo: TTIFFExtraInfo; Header: Pointer; Bits: Pointer; Progress: TProgressCallback): Cardinal; stdcall;
  TStoreTIFF = function(FileName: PAnsiChar; Mode: Cardinal; ExtraInfo: TTIFFExtraInfo; Header: Pointer;
    Bits: Pointer; Progress: TProgressCallback): Cardinal; stdcall;
  TSetTIFFWindow = procedure(FirstColumn: Cardinal; FirstRow: Cardinal; LastColumn: Cardinal;
    LastRow: Cardinal); stdcall;

{ Header receives the 40-byte header and the colour table (1,064 bytes at
  most); a nil Header is a close request. }
function ReadTIFF(FileName: PAnsiChar; Mode: Cardinal; Reduction: LongInt; var BufferSize: LongInt;
  var ExtraInfo: TTIFFExtraInfo; Header: Pointer; Bits: Pointer; Progress: TProgressCallback): Cardinal; stdcall;
  external VortiffLibrary name 'ReadTIFF';
function StoreTIFF(FileName: PAnsiChar; Mode: Cardinal; ExtraInfo: TTIFFExtraInfo; Header: Pointer;
  Bits: Pointer; Progress: TProgressCallback): Cardinal; stdcall;
  external VortiffLibrary name 'StoreTIFF';
procedure SetTIFFWindow(FirstColumn: Cardinal; FirstRow: Cardinal; LastColumn: Cardinal;
  LastRow: Cardinal); stdcall;
  external VortiffLibrary name 'SetTIFFWindow';

type
  { A call that the library refused or that failed. }
  EVortiff = class(Exception)
  public
    Status: Cardinal;
    StatusName: string;
    constructor CreateStatus(AStatus: Cardinal; const What: string);
  end;

  TVortiffPalette = array of TVortiffRgbQuad;

  { A device-independent bitmap: header, colour table, bottom-up rows padded to 4 bytes. }
  TVortiffBitmap = record
    Header: TVortiffBitmapInfoHeader;
    Palette: TVortiffPalette;
    Bits: TBytes;
    Extra: TTIFFExtraInfo;
  end;

  { A band read: Next delivers the bands one by one; Free ends a read left unfinished. }
  TVortiffBandReader = class
  private
    FFileName: AnsiString;
    FHeader: array[0..VortiffHeaderBufferSize - 1] of Byte;
    FBits: TBytes;
    FExtra: TTIFFExtraInfo;
    FProgress: TProgressCallback;
    FMode: Cardinal;
    FOpen: Boolean;
    FDone: Boolean;
  public
    constructor Create(const FileName: AnsiString; BufferSize: LongInt; BottomUp: Boolean;
      Progress: TProgressCallback = nil);
    destructor Destroy; override;
    function Next(out Band: TVortiffBitmap): Boolean;
  end;

function VortiffStatusName(Status: Cardinal): string;
function VortiffRowStride(BitCount, Width: LongInt): LongInt;
{ The image's header and extra info, and the bytes of rows a read at this reduction needs. }
function VortiffQuery(const FileName: AnsiString; out BufferSize: LongInt; Reduction: LongInt = 1): TVortiffBitmap;
{ The whole image sub-sampled by Reduction (1 to 1,000). }
function VortiffRead(const FileName: AnsiString; Reduction: LongInt = 1;
  Progress: TProgressCallback = nil): TVortiffBitmap;
{ Only the rectangle (0-based, inclusive), clipped to the image. }
function VortiffReadWindow(const FileName: AnsiString; FirstColumn, FirstRow, LastColumn, LastRow: LongInt;
  Progress: TProgressCallback = nil): TVortiffBitmap;
{ Stores the bitmap, LZW-compressed or not; 32-bit bitmaps keep Extra's dot range. }
procedure VortiffStore(const FileName: AnsiString; const Bitmap: TVortiffBitmap; Lzw: Boolean;
  Progress: TProgressCallback = nil);
{ Ends an open band read (a close request). }
procedure VortiffCloseRead;

implementation

constructor EVortiff.CreateStatus(AStatus: Cardinal; const What: string);
begin
  Status := AStatus;
  StatusName := VortiffStatusName(AStatus);
  inherited Create(What + ': ' + StatusName + ' (' + IntToStr(AStatus) + ')');
end;

function VortiffStatusName(Status: Cardinal): string;
var
  I: Integer;
begin
  for I := Low(StatusNames) to High(StatusNames) do
    if StatusNames[I].Code = Status then
    begin
      Result := StatusNames[I].Name;
      Exit;
    end;
  Result := 'status ' + IntToStr(Status);
end;

function VortiffRowStride(BitCount, Width: LongInt): LongInt;
begin
  Result := LongInt((Int64(BitCount) * Width + 31) div 32 * 4);
end;

function PaletteEntries(BitCount: LongInt): LongInt;
begin
  if BitCount <= 8 then
    Result := 1 shl BitCount
  else
    Result := 0;
end;

procedure Check(Status: Cardinal; const What: string);
begin
  if (Status <> StatusOk) and (Status <> StatusMoreToCome) then
    raise EVortiff.CreateStatus(Status, What);
end;

{ The bitmap that a read left in the header buffer and the rows. }
function Delivered(const Header: array of Byte; const Bits: TBytes; const Extra: TTIFFExtraInfo): TVortiffBitmap;
var
  Used: Int64;
begin
  Result := Default(TVortiffBitmap);
  Move(Header[0], Result.Header, SizeOf(Result.Header));
  SetLength(Result.Palette, PaletteEntries(Result.Header.biBitCount));
  if Length(Result.Palette) > 0 then
    Move(Header[40], Result.Palette[0], Length(Result.Palette) * SizeOf(TVortiffRgbQuad));
  Used := Int64(VortiffRowStride(Result.Header.biBitCount, Result.Header.biWidth)) * Result.Header.biHeight;
  if Used < 0 then
    Used := 0;
  SetLength(Result.Bits, Used);
  if Used > 0 then
    Move(Bits[0], Result.Bits[0], Used);
  Result.Extra := Extra;
end;

function VortiffQuery(const FileName: AnsiString; out BufferSize: LongInt; Reduction: LongInt): TVortiffBitmap;
var
  Header: array[0..VortiffHeaderBufferSize - 1] of Byte;
begin
  Result := Default(TVortiffBitmap);
  BufferSize := 0;
  FillChar(Header, SizeOf(Header), 0);
  Check(ReadTIFF(PAnsiChar(FileName), ModeQuery, Reduction, BufferSize, Result.Extra, @Header[0], nil, nil),
    'query ' + string(FileName));
  Move(Header[0], Result.Header, SizeOf(Result.Header));
end;

function ReadWhole(const FileName: AnsiString; Mode: Cardinal; Reduction: LongInt;
  Progress: TProgressCallback): TVortiffBitmap;
var
  Header: array[0..VortiffHeaderBufferSize - 1] of Byte;
  Bits: TBytes;
  Size: LongInt;
  Extra: TTIFFExtraInfo;
begin
  { A window, clipped to the image, never needs more than the whole image. }
  VortiffQuery(FileName, Size, Reduction);
  SetLength(Bits, Size + 1);
  FillChar(Header, SizeOf(Header), 0);
  FillChar(Extra, SizeOf(Extra), 0); { the reserved byte is never written }
  Check(ReadTIFF(PAnsiChar(FileName), Mode, Reduction, Size, Extra, @Header[0], @Bits[0], Progress),
    'read ' + string(FileName));
  Result := Delivered(Header, Bits, Extra);
end;

function VortiffRead(const FileName: AnsiString; Reduction: LongInt; Progress: TProgressCallback): TVortiffBitmap;
begin
  Result := ReadWhole(FileName, ModeTopDown, Reduction, Progress);
end;

function VortiffReadWindow(const FileName: AnsiString; FirstColumn, FirstRow, LastColumn, LastRow: LongInt;
  Progress: TProgressCallback): TVortiffBitmap;
begin
  SetTIFFWindow(Cardinal(FirstColumn), Cardinal(FirstRow), Cardinal(LastColumn), Cardinal(LastRow));
  Result := ReadWhole(FileName, ModeWindow, 1, Progress);
end;

procedure VortiffStore(const FileName: AnsiString; const Bitmap: TVortiffBitmap; Lzw: Boolean;
  Progress: TProgressCallback);
var
  Header: array[0..VortiffHeaderBufferSize - 1] of Byte;
  Needed: Int64;
  Entries: LongInt;
  Mode: Cardinal;
  Spare: Byte;
  Bits: Pointer;
begin
  Needed := 0;
  if (Bitmap.Header.biWidth > 0) and (Bitmap.Header.biHeight > 0) then
    Needed := (Int64(Bitmap.Header.biBitCount) * Bitmap.Header.biWidth + 31) div 32 * 4 * Bitmap.Header.biHeight;
  { The library would read past the end of the rows. }
  if Length(Bitmap.Bits) < Needed then
    raise EArgumentException.Create('the bitmap holds fewer bytes of rows than its header needs');
  FillChar(Header, SizeOf(Header), 0);
  Move(Bitmap.Header, Header[0], SizeOf(Bitmap.Header));
  Entries := PaletteEntries(Bitmap.Header.biBitCount);
  if Entries > Length(Bitmap.Palette) then
    Entries := Length(Bitmap.Palette);
  if Entries > 0 then
    Move(Bitmap.Palette[0], Header[40], Entries * SizeOf(TVortiffRgbQuad));
  if Lzw then
    Mode := StoreLzw
  else
    Mode := StoreUncompressed;
  Bits := @Spare;
  if Length(Bitmap.Bits) > 0 then
    Bits := @Bitmap.Bits[0];
  Check(StoreTIFF(PAnsiChar(FileName), Mode, Bitmap.Extra, @Header[0], Bits, Progress), 'store ' + string(FileName));
end;

procedure VortiffCloseRead;
var
  Size: LongInt;
  Extra: TTIFFExtraInfo;
begin
  Size := 0;
  FillChar(Extra, SizeOf(Extra), 0);
  ReadTIFF(nil, ModeNextBand, 1, Size, Extra, nil, nil, nil);
end;

constructor TVortiffBandReader.Create(const FileName: AnsiString; BufferSize: LongInt; BottomUp: Boolean;
  Progress: TProgressCallback);
begin
  inherited Create;
  FFileName := FileName;
  if BufferSize < 1 then
    BufferSize := 1;
  SetLength(FBits, BufferSize);
  FProgress := Progress;
  if BottomUp then
    FMode := ModeBottomUp
  else
    FMode := ModeTopDown;
end;

destructor TVortiffBandReader.Destroy;
begin
  if FOpen then
    VortiffCloseRead;
  inherited Destroy;
end;

function TVortiffBandReader.Next(out Band: TVortiffBitmap): Boolean;
var
  Size: LongInt;
  Status: Cardinal;
begin
  Result := not FDone;
  if FDone then
    Exit;
  Size := Length(FBits);
  Status := ReadTIFF(PAnsiChar(FFileName), FMode, 1, Size, FExtra, @FHeader[0], @FBits[0], FProgress);
  { A failure ends the read in the library as well. }
  FOpen := Status = StatusMoreToCome;
  FDone := not FOpen;
  FMode := ModeNextBand;
  Check(Status, 'read ' + string(FFileName));
  Band := Delivered(FHeader, FBits, FExtra);
end;

end.
